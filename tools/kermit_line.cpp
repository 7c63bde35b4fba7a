// kermit_line: a paced line for Kermit figures taken through the real
// program (bench/kermit_line_figures.py drives it).
//
//   kermit_line --baud N [--delay-ms D] [--tcp] -- CMD ARGS...
//
// CMD (the receiving Kermit) runs in the current directory on one end of a
// line that carries ten bits a byte at N baud, with D ms added each way.
// The other end is a pty, whose slave path is printed ("pty PATH"), or with
// --tcp a socket listening on 127.0.0.1, whose port is printed ("tcp PORT")
// and whose first connection becomes the line's end. Once CMD has exited,
// one line of figures follows: "bytes_out N bytes_back N line_us N", the
// bytes carried towards CMD and back, and the time from the start of the
// first file header to the last byte on the line.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "interop/kermit_peer.h"
#include "interop/kermit_relay.h"
#include "linesim/linesim.h"

namespace {

int listen_local(int& port) {
    int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (s < 0 || bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(s, 1) != 0 ||
        getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) != 0)
        return -1;
    port = ntohs(a.sin_port);
    return s;
}

}  // namespace

int main(int argc, char** argv) {
    kt::LineRelay::Config cfg;
    bool tcp = false;
    std::vector<std::string> cmd;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--") {
            for (++i; i < argc; ++i) cmd.push_back(argv[i]);
        } else if (a == "--baud" && i + 1 < argc) {
            cfg.baud = std::atoi(argv[++i]);
        } else if (a == "--delay-ms" && i + 1 < argc) {
            cfg.delay_ms = std::atoi(argv[++i]);
        } else if (a == "--tcp") {
            tcp = true;
        } else {
            cmd.clear();
            break;
        }
    }
    if (cmd.empty() || cfg.baud <= 0) {
        std::fprintf(stderr, "usage: kermit_line --baud N [--delay-ms D] [--tcp] -- CMD ARGS...\n");
        return 2;
    }
    linesim::Pty far;  // CMD's end
    std::unique_ptr<linesim::Pty> near;
    int near_fd = -1;
    if (tcp) {
        int port = 0;
        int ls = listen_local(port);
        if (ls < 0) return 1;
        std::printf("tcp %d\n", port);
        std::fflush(stdout);
        near_fd = accept4(ls, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        close(ls);
        if (near_fd < 0) return 1;
        int one = 1;
        setsockopt(near_fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    } else {
        near = std::make_unique<linesim::Pty>();
        near_fd = near->master();
        std::printf("pty %s\n", near->slave_path().c_str());
        std::fflush(stdout);
    }
    kt::LineRelay relay(near_fd, far.master(), cfg);
    kt::Peer peer = kt::Peer::spawn(cmd, far.slave_path(), ".", "kermit_line.log");
    int st = 0;
    waitpid(peer.pid, &st, 0);
    int rc = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
    usleep(200 * 1000);  // the last bytes still on the way
    relay.stop();
    kt::LineRelay::Stats s = relay.stats();
    long long line_us = s.header_us < 0 ? 0 : s.last_us - s.header_us;
    std::printf("bytes_out %lld bytes_back %lld line_us %lld rc %d\n", s.bytes[0], s.bytes[1], line_us, rc);
    if (tcp) close(near_fd);
    return 0;
}
