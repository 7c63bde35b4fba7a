// Our Zmodem engine on one side of a pty (optionally through the line
// simulator), an lrzsz program (sz, rz) on the other.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "linesim/linesim.h"
#include "xfer/zmodem.h"

namespace zi {

struct ZmRun {
    ZmResult result = ZmResult::Failed;
    int peer_exit = -99;
    std::vector<std::string> ends;  // the Done box's lines, when the engine told an end
    linesim::Stats stats;
};

// Runs the peer in peer_dir with its stdio on a socket, our engine on a pty
// at the other end: a send of send_list, else a receive into rx_dir.
ZmRun run_zmodem_peer(const std::vector<std::string>& peer_argv, const std::string& peer_dir,
                      const xfer_file_entry* send_list, const std::string& rx_dir,
                      const linesim::Config* cfg = nullptr, const ZmSendOptions& opts = {},
                      const ZmReceiveOptions& ropts = {},
                      std::function<bool(long bytes)> cancel_at = nullptr,
                      int timeout_ms = 120000);

}  // namespace zi
