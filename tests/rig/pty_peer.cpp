/*
 * Opens a pty pair, sets the slave raw and gives tests timed access to the master. The slave
 * descriptor held here keeps both the raw mode and the line alive while the program opens and
 * closes its own.
 */
#include "rig/pty_peer.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <stdexcept>

namespace rig {

PtyPeer::PtyPeer() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0)
        throw std::runtime_error("cannot open a pty");
    slave_ = ptsname(master_);
    slave_keep_ = open(slave_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios t{};
    if (slave_keep_ >= 0 && tcgetattr(slave_keep_, &t) == 0) {
        // Raw mode stops the terminal layer from echoing bytes or translating CR and LF.
        cfmakeraw(&t);
        tcsetattr(slave_keep_, TCSANOW, &t);
    }
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
}

PtyPeer::~PtyPeer() {
    if (slave_keep_ >= 0) close(slave_keep_);
    if (master_ >= 0) close(master_);
}

void PtyPeer::send(const std::string& bytes) {
    size_t off = 0;
    // There is no deadline: the call returns once the pty has taken every byte, so a large block
    // needs a reader on the slave.
    while (off < bytes.size()) {
        ssize_t n = write(master_, bytes.data() + off, bytes.size() - off);
        if (n > 0) {
            off += static_cast<size_t>(n);
        } else {
            pollfd p{master_, POLLOUT, 0};
            poll(&p, 1, 100);
        }
    }
}

std::string PtyPeer::receive(int ms, const std::string& until) {
    using clock = std::chrono::steady_clock;
    auto end = clock::now() + std::chrono::milliseconds(ms);
    std::string out;
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - clock::now()).count();
        if (left <= 0) break;
        pollfd p{master_, POLLIN, 0};
        // A time-out or an interrupted poll goes back to the deadline test above.
        if (poll(&p, 1, static_cast<int>(left)) <= 0) continue;
        char buf[4096];
        ssize_t n = read(master_, buf, sizeof buf);
        if (n > 0) out.append(buf, static_cast<size_t>(n));
        // The search covers everything gathered so far, so a marker split between two reads is
        // still found. Bytes that came in after it in the same read are returned too.
        if (!until.empty() && out.find(until) != std::string::npos) break;
    }
    return out;
}

}  // namespace rig
