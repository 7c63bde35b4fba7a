#include "zmodem_peer.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include "rig/fd_line.h"

namespace zi {

namespace {

class EndStatus : public XferStatus {
public:
    std::vector<std::string> ends;
    std::function<bool(long)> cancel_at;
    long bytes = 0;
    void show_end(const XferEnd& e) override { ends = xfer_end_lines(false, e); }
    void show_bytes(long n) override { bytes = n; }
    int cancel_requested() override { return cancel_at && cancel_at(bytes) ? 1 : 0; }
};

}  // namespace

ZmRun run_zmodem_peer(const std::vector<std::string>& peer_argv, const std::string& peer_dir,
                      const xfer_file_entry* send_list, const std::string& rx_dir,
                      const linesim::Config* cfg, const ZmSendOptions& opts,
                      const ZmReceiveOptions& ropts, std::function<bool(long)> cancel_at,
                      int timeout_ms) {
    ZmRun out;
    signal(SIGPIPE, SIG_IGN);
    int sv[2];
    if (!linesim::socket_pair(sv)) return out;
    // A serial port's output queue is a few KiB: the peer's is kept as
    // small, so a ZRPOS is not answered only after a socket's worth of
    // stale data has crossed the line.
    const int small = 4096;
    setsockopt(sv[1], SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
    setsockopt(sv[0], SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    linesim::Pty pty;
    linesim::Config full;
    linesim::Relay relay({sv[0], sv[0]}, pty.end(), cfg ? *cfg : full);
    relay.start();
    pid_t pid = linesim::spawn_on_fd(peer_argv, sv[1], peer_dir);
    close(sv[1]);
    int our_fd = open(pty.slave_path().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    // Unpaced, the line is a fast one (921600): the engine keeps what its
    // queue model allows in flight.
    int baud = cfg && cfg->baud > 0 ? cfg->baud / 100 : 9216;
    rig::FdLine line(our_fd, baud);
    EndStatus status;
    status.cancel_at = cancel_at;
    ZmEnv env{line, status, xfer_disk_files()};
    out.result = send_list ? zm_send_with(env, send_list, opts) : zm_receive_with(env, rx_dir, ropts);
    out.peer_exit = linesim::wait_child(pid, timeout_ms);
    out.stats = relay.stats();
    relay.stop();
    close(our_fd);
    close(sv[0]);
    out.ends = status.ends;
    return out;
}

}  // namespace zi
