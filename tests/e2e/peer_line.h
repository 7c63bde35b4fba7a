// The program's COM1 as a pty whose far end is relayed, for each transfer,
// to a fresh socket where a peer program (lrzsz, C-Kermit) runs.
#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "linesim/linesim.h"

namespace e2e {

struct PeerLine {
    linesim::Pty pty;
    linesim::Config config;  // the relay's pacing and faults
    int sock = -1;
    std::unique_ptr<linesim::Relay> relay;
    ~PeerLine() { stop(); }
    void stop() {
        relay.reset();
        if (sock >= 0) close(sock);
        sock = -1;
    }
    // Runs argv in dir on the line; its pid.
    pid_t start(const std::vector<std::string>& argv, const std::string& dir) {
        stop();
        char buf[4096];  // what the program sent before (the modem init string)
        while (read(pty.master(), buf, sizeof buf) > 0) {
        }
        int sv[2];
        linesim::socket_pair(sv);
        sock = sv[0];
        relay = std::make_unique<linesim::Relay>(linesim::End{sv[0], sv[0]}, pty.end(), config);
        relay->start();
        pid_t pid = linesim::spawn_on_fd(argv, sv[1], dir);
        close(sv[1]);
        return pid;
    }
};

}  // namespace e2e
