// Our engine on one side of a pty (optionally through the line simulator),
// an lrzsz program on the other.
#pragma once

#include <string>
#include <vector>

#include "linesim/linesim.h"
#include "rig/pattern.h"
#include "rig/tempdir.h"
#include "xfer/xmodem.h"

namespace xi {

class NullStatus : public XferStatus {
public:
    std::vector<std::string> statuses;
    std::string protocol;
    void show_status(const char* t) override { statuses.push_back(t); }
    void show_protocol(const char* t) override { protocol = t; }
};

struct PeerRun {
    int engine_result = -99;
    int peer_exit = -99;
    std::string protocol;
    std::string last_sent;  // the engine's last 10 bytes on the line
};

// Runs the peer command in peer_dir with its stdio on a tty, and our engine
// (receive when send_list is null) on the other end; through a simulated
// line when cfg is given.
PeerRun run_with_peer(const std::vector<std::string>& peer_argv, const std::string& peer_dir,
                      XmMode mode, const xfer_file_entry* send_list, const char* rx_name,
                      const char* rx_dir, const linesim::Config* cfg = nullptr,
                      int timeout_ms = 60000);

std::string file_bytes(const std::string& path);
bool file_exists(const std::string& path);
using rig::pattern;

}  // namespace xi
