#include "rig/storm_peer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "rig/net.h"

namespace rig {
namespace {

// How long a wait in the storm lasts before it looks at stop() again.
constexpr int kLookMs = 200;

void set_rcvbuf(int fd, int bytes) {
    if (bytes > 0) setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof bytes);
}

}  // namespace

size_t resident_bytes() {
    FILE* f = std::fopen("/proc/self/status", "r");
    if (!f) return 0;
    char line[256];
    size_t kb = 0;
    while (std::fgets(line, sizeof line, f))
        if (std::sscanf(line, "VmRSS: %zu kB", &kb) == 1) break;
    std::fclose(f);
    return kb * 1024;
}

bool StormPeer::begin(const Options& o) {
    stop();
    opt_ = o;
    sent_ = received_ = 0;
    connected_ = finished_ = false;
    return pipe2(wake_, O_CLOEXEC | O_NONBLOCK) == 0;
}

bool StormPeer::host(const Options& o) {
    if (!begin(o)) return false;
    // The accepted socket takes the listener's receive buffer, and with it
    // the small window it offers.
    int fd = listen_loopback(&port_, o.rcvbuf, 1);
    if (fd < 0) return false;
    thread_ = std::thread(&StormPeer::run, this, fd, true);
    return true;
}

bool StormPeer::call(int port, const Options& o) {
    if (!begin(o)) return false;
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    set_rcvbuf(fd, o.rcvbuf);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(port));
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        close(fd);
        return false;
    }
    port_ = port;
    thread_ = std::thread(&StormPeer::run, this, fd, false);
    return true;
}

void StormPeer::stop() {
    if (thread_.joinable()) {
        char c = 1;
        [[maybe_unused]] ssize_t n = write(wake_[1], &c, 1);
        thread_.join();
    }
    for (int& fd : wake_) {
        if (fd >= 0) close(fd);
        fd = -1;
    }
}

void StormPeer::run(int fd, bool accept_first) {
    if (accept_first) {
        pollfd p[2] = {{fd, POLLIN, 0}, {wake_[0], POLLIN, 0}};
        while (poll(p, 2, -1) < 0 && errno == EINTR) {
        }
        const int listener = fd;
        fd = p[1].revents != 0 ? -1 : accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        close(listener);
        if (fd < 0) {
            finished_ = true;
            return;
        }
    }
    connected_ = true;
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    std::string chunk;
    while (!opt_.pattern.empty() && chunk.size() < 65536) chunk += opt_.pattern;
    for (size_t off = 0; off < opt_.prefix.size();) {
        pollfd p{fd, POLLOUT, 0};
        if (poll(&p, 1, kLookMs) < 0 && errno != EINTR) break;
        const ssize_t w = send(fd, opt_.prefix.data() + off, opt_.prefix.size() - off, MSG_NOSIGNAL);
        if (w > 0) off += static_cast<size_t>(w);
        else if (w < 0 && errno != EAGAIN && errno != EINTR) break;
    }
    sent_ = opt_.prefix.size();
    size_t at = 0;  // into chunk
    char sink[65536];
    for (;;) {
        const bool sending = opt_.total == 0 || sent_ < opt_.total;
        if (!sending) finished_ = true;
        pollfd p[2] = {{fd, static_cast<short>((sending && !chunk.empty() ? POLLOUT : 0) | (opt_.reads ? POLLIN : 0)), 0},
                       {wake_[0], POLLIN, 0}};
        if (poll(p, 2, kLookMs) < 0 && errno != EINTR) break;
        if (p[1].revents != 0) break;
        if ((p[0].revents & (POLLERR | POLLHUP)) != 0) break;
        if ((p[0].revents & POLLIN) != 0) {
            const ssize_t n = read(fd, sink, sizeof sink);
            if (n == 0) break;
            if (n > 0) received_ += static_cast<size_t>(n);
        }
        if (sending && (p[0].revents & POLLOUT) != 0) {
            size_t want = chunk.size() - at;
            if (opt_.total != 0 && opt_.total - sent_ < want) want = opt_.total - sent_;
            const ssize_t w = send(fd, chunk.data() + at, want, MSG_NOSIGNAL);
            if (w < 0 && errno != EAGAIN && errno != EINTR) break;
            if (w > 0) {
                sent_ += static_cast<size_t>(w);
                at = (at + static_cast<size_t>(w)) % chunk.size();
            }
        }
    }
    finished_ = true;
    close(fd);
}

}  // namespace rig
