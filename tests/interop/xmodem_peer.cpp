#include "xmodem_peer.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <sstream>

#include "rig/fd_line.h"

namespace xi {

PeerRun run_with_peer(const std::vector<std::string>& peer_argv, const std::string& peer_dir,
                      XmMode mode, const xfer_file_entry* send_list, const char* rx_name,
                      const char* rx_dir, const linesim::Config* cfg, int timeout_ms) {
    PeerRun out;
    signal(SIGPIPE, SIG_IGN);
    // The peer's stdio is a socket: lrzsz flushes its tty after each answer
    // and at exit, which on a pty throws away bytes not yet read by the far
    // end. Our side is a pty, as the program's serial line would be.
    int sv[2];
    if (!linesim::socket_pair(sv)) return out;
    linesim::Pty pty;
    linesim::Config full;
    linesim::Relay relay({sv[0], sv[0]}, pty.end(), cfg ? *cfg : full);
    relay.start();
    pid_t pid = linesim::spawn_on_fd(peer_argv, sv[1], peer_dir);
    close(sv[1]);
    int our_fd = open(pty.slave_path().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    int baud = cfg && cfg->baud > 0 ? cfg->baud / 100 : 1152;
    rig::FdLine line(our_fd, baud);
    line.on_write = [&out](const std::string& bytes) {  // keeps the tail of what the engine sends
        out.last_sent += bytes;
        if (out.last_sent.size() > 10) out.last_sent.erase(0, out.last_sent.size() - 10);
    };
    NullStatus status;
    XmEnv env{line, status, xfer_disk_files(), false};
    out.engine_result = send_list ? xm_send_with(env, mode, send_list)
                                  : xm_receive_with(env, mode, rx_name, rx_dir);
    out.peer_exit = linesim::wait_child(pid, timeout_ms);
    relay.stop();
    close(our_fd);
    close(sv[0]);
    out.protocol = status.protocol;
    return out;
}

std::string file_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

bool file_exists(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0;
}

}  // namespace xi
