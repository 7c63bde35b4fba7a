/*
 * Sets up a pty, names its slave as port 1's device and moves bytes through a blocking master.
 */
#include "rig/pty_port.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include "serial/com.h"
#include "serial/port_map.h"

namespace rig {

PtyPort::PtyPort() {
    char name[128];
    if (openpty(&master, &slave_keep, name, nullptr, nullptr) != 0) {
        // With both ends at -1, ok() is false and port 1 keeps its device.
        master = slave_keep = -1;
        return;
    }
    termios t{};
    tcgetattr(master, &t);
    cfmakeraw(&t);
    tcsetattr(master, TCSANOW, &t);
    com_set_port_spec(1, name);
}

PtyPort::~PtyPort() {
    // The port closes while the pty still exists.
    com_close();
    com_set_port_spec(1, "");
    close_master();
    if (slave_keep >= 0) close(slave_keep);
}

void PtyPort::write_master(const std::string& s) {
    for (size_t off = 0; off < s.size();) {
        ssize_t w = write(master, s.data() + off, s.size() - off);
        ASSERT_GT(w, 0);
        off += static_cast<size_t>(w);
    }
}

std::string PtyPort::drain_master(int wait_ms) {
    std::string got;
    char buf[4096];
    for (;;) {
        pollfd p{master, POLLIN, 0};
        // The wait restarts after each chunk: with wait_ms 50, chunks at 0, 40 and 80 ms are all
        // gathered.
        if (poll(&p, 1, wait_ms) <= 0) break;
        ssize_t n = read(master, buf, sizeof buf);
        if (n <= 0) break;
        got.append(buf, static_cast<size_t>(n));
    }
    return got;
}

void PtyPort::close_master() {
    if (master >= 0) close(master);
    // Keeps the destructor from closing the same number twice.
    master = -1;
}

}  // namespace rig
