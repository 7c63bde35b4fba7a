/*
 * Waiting is measured on the platform clock, which rig::reset() makes virtual, while the listener
 * is a real kernel socket that the caller must close.
 */
#include "rig/net.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdint>

#include "platform/clock.h"
#include "platform/idle.h"

namespace rig {

bool wait_for(const std::function<bool()>& ok, int ms, int step_ms) {
    uint64_t until = platform::millis() + static_cast<uint64_t>(ms);
    // The condition is tested before the time, so even ms of 0 tries it once.
    while (!ok()) {
        if (platform::millis() >= until) return false;
        platform::idle_for(static_cast<uint64_t>(step_ms));
    }
    return true;
}

int listen_loopback(int* port, int rcvbuf, int backlog) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int one = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    // Set before listen() because accepted connections inherit the buffer size.
    if (rcvbuf > 0) setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &rcvbuf, sizeof rcvbuf);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    listen(fd, backlog);
    socklen_t len = sizeof a;
    // The address was bound with port 0, so the kernel's choice has to be read back.
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    *port = ntohs(a.sin_port);
    return fd;
}

}  // namespace rig
