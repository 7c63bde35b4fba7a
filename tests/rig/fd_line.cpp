#include "rig/fd_line.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

#include "platform/clock.h"

namespace rig {

namespace {

constexpr size_t kHeld = 4096;
constexpr uint64_t kWriteGiveUpMs = 15000;

// The cap keeps the cast to int from going negative, which poll would take as waiting for ever.
int poll_ms(uint64_t left_ms) { return static_cast<int>(std::min<uint64_t>(left_ms, 1u << 30)); }

}  // namespace

FdLine::FdLine(int fd, int baud_code, int outq_fd) : fd_(fd), outq_fd_(outq_fd) {
    baud = baud_code;
    paced = outq_fd >= 0;  // the model stands in for a pty's late hand-over
    rx_limit = kHeld;
    fcntl(fd_, F_SETFL, fcntl(fd_, F_GETFL) | O_NONBLOCK);
}

uint64_t FdLine::now_us() {
    using namespace std::chrono;
    const auto since = steady_clock::now().time_since_epoch();
    return static_cast<uint64_t>(duration_cast<microseconds>(since).count());
}

void FdLine::take_in(size_t room) {
    uint8_t buf[kHeld];
    while (room > 0) {
        ssize_t n = ::read(fd_, buf, std::min(room, sizeof buf));
        if (n <= 0) break;
        take(buf, static_cast<size_t>(n));
        room -= static_cast<size_t>(n);
    }
}

int FdLine::transmit(const uint8_t* buf, int len) {
    int done = 0;
    uint64_t give_up = now_ms() + kWriteGiveUpMs;
    while (done < len) {
        ssize_t n = ::write(fd_, buf + done, static_cast<size_t>(len - done));
        if (n > 0) {
            done += static_cast<int>(n);
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR) return -2;
        uint64_t now = now_ms();
        if (now >= give_up) return -2;
        pollfd p{fd_, POLLOUT, 0};
        poll(&p, 1, poll_ms(give_up - now));
    }
    return done;
}

// A pty hands written bytes to the master side late, so what its master
// has unread lags behind; the transmitter model gives what a UART's output
// queue would hold.
int FdLine::tx_pending() {
    if (outq_fd_ < 0) return 0;
    int n = 0;
    if (ioctl(outq_fd_, FIONREAD, &n) != 0) n = 0;
    return std::max(n, LineBase::tx_pending());
}

void FdLine::flush_rx() {
    LineBase::flush_rx();
    uint8_t scratch[kHeld];
    while (::read(fd_, scratch, sizeof scratch) > 0) {
    }
}

void FdLine::wait(uint64_t deadline_ms) {
    uint64_t now = now_ms();
    if (deadline_ms <= now) return;
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, poll_ms(deadline_ms - now)) > 0 && (p.revents & POLLIN) == 0) {
        // The far end has gone (a hang-up or an error, nothing to read):
        // nothing more can arrive, so sleep to the deadline instead of
        // spinning on the hang-up.
        now = now_ms();
        if (deadline_ms > now) poll(nullptr, 0, poll_ms(deadline_ms - now));
    }
}

uint32_t FdLine::ticks() { return platform::ticks_from_ms_of_day(now_ms()); }

}  // namespace rig
