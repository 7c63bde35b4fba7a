#include "serial/fd_device.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/clock.h"
#include "platform/idle.h"

namespace serial {
namespace {

// How long the receive side waits for a full transmitter before an XOFF or
// XON; past that the byte is dropped rather than stalling reception.
constexpr int kUrgentWaitMs = 1000;


void drain(int fd) {
    char buf[64];
    while (::read(fd, buf, sizeof buf) > 0) {
    }
}

}  // namespace

FdDevice::FdDevice() {
    if (pipe2(pipe_, O_CLOEXEC | O_NONBLOCK) != 0) pipe_[0] = pipe_[1] = -1;
}

FdDevice::~FdDevice() {
    end();
    if (pipe_[0] >= 0) ::close(pipe_[0]);
    if (pipe_[1] >= 0) ::close(pipe_[1]);
}

void FdDevice::begin(int fd) {
    fd_ = fd;
    stop_ = false;
    want_write_ = false;
    hung_ = false;
    if (pipe_[0] >= 0) drain(pipe_[0]);
}

void FdDevice::end() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

void FdDevice::poke() {
    if (pipe_[1] < 0) return;
    char c = 1;
    [[maybe_unused]] ssize_t n = ::write(pipe_[1], &c, 1);
}

void FdDevice::stop_read() {
    stop_ = true;
    poke();
}

int FdDevice::idle_poll_timeout() {
    const int every = idle_poll_ms();
    if (every < 0) return -1;
    // Real time: a test's virtual clock belongs to the main thread.
    const uint64_t now = platform::real_millis();
    if (idle_due_ == 0) idle_due_ = now + static_cast<uint64_t>(every);
    if (now >= idle_due_) {
        on_idle_poll();
        idle_due_ = now + static_cast<uint64_t>(every);
    }
    return static_cast<int>(idle_due_ - now);
}

// Only the self-pipe (and the timer) are watched: bytes arriving meanwhile
// wake nothing. A wanted write needs read()'s wait, so it ends the park.
bool FdDevice::park(int timer_fd) {
    for (;;) {
        if (stop_ || want_write_ || pipe_[0] < 0) return true;
        pollfd fds[2] = {{pipe_[0], POLLIN, 0}, {timer_fd, POLLIN, 0}};
        int ready = poll(fds, timer_fd >= 0 ? 2 : 1, idle_poll_timeout());
        if (ready == 0 || (ready < 0 && errno == EINTR)) continue;  // on_idle_poll() is due
        if (ready < 0) return true;
        if (fds[0].revents != 0) drain(pipe_[0]);
        if (timer_fd >= 0 && fds[1].revents != 0) {
            uint64_t expired;
            [[maybe_unused]] ssize_t n = ::read(timer_fd, &expired, sizeof expired);
            return true;
        }
        return stop_ || want_write_;
    }
}

int FdDevice::read_now(uint8_t* buf, int max) {
    if (stop_ || max <= 0) return 0;
    int n = take_pending(buf, max);
    if (n > 0) return n;
    if (hung_ || fd_ < 0) return -1;
    if (read_paused()) return 0;
    n = read_fd(buf, max);
    if (n < 0) mark_hung();
    return n;
}

long FdDevice::rx_unread() {
    int n = 0;
    if (fd_ < 0 || ioctl(fd_, FIONREAD, &n) != 0) return -1;
    return n;
}

void FdDevice::want_writable() {
    if (hung_ || fd_ < 0) {
        platform::wake();
        return;
    }
    want_write_ = true;
    poke();
}

void FdDevice::arm_writable() {
    want_write_ = true;
    poke();
}

int FdDevice::read(uint8_t* buf, int max) {
    for (;;) {
        if (stop_) return -2;
        if (max > 0) {
            int n = take_pending(buf, max);
            if (n > 0) return n;
        }
        if (hung_) return -1;
        pollfd fds[2];
        nfds_t nf = 0;
        fds[nf++] = {pipe_[0], POLLIN, 0};
        short ev = 0;
        const bool paused = read_paused();
        if (max > 0 && !paused) ev |= POLLIN;
        if (want_write_) ev |= POLLOUT;
        if (fd_ >= 0 && ev != 0) fds[nf++] = {fd_, ev, 0};
        int ready = poll(fds, nf, idle_poll_timeout());
        if (ready < 0) {
            if (errno == EINTR) continue;
            mark_hung();
            return -1;
        }
        if (ready == 0) continue;  // time for on_idle_poll()
        // A kick, a stop or a wanted write: the caller looks again (at the
        // ring's room, at whether to park), and the next call polls anew.
        if (fds[0].revents != 0) {
            drain(pipe_[0]);
            return stop_ ? -2 : 0;
        }
        if (nf < 2 || fds[1].revents == 0) continue;
        short r = fds[1].revents;
        if ((r & POLLOUT) != 0) {
            want_write_ = false;
            on_writable();
            platform::wake();
        }
        if ((r & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) == 0) continue;
        if (max == 0 || paused) {  // only waiting to write, and the line is gone
            mark_hung();
            platform::wake();
            return -1;
        }
        int n = read_fd(buf, max);
        if (n > 0) return n;
        if (n < 0) {
            mark_hung();
            return -1;
        }
    }
}

int FdDevice::read_fd(uint8_t* buf, int max) {
    ssize_t n = ::read(fd_, buf, static_cast<size_t>(max));
    if (n > 0) return static_cast<int>(n);
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) return 0;
    return -1;  // end of file, EIO of a pty whose master closed, a reset
}

ssize_t FdDevice::write_fd(const uint8_t* p, size_t n) {
    if (fd_ < 0 || hung_) return -1;
    for (;;) {
        ssize_t w = ::write(fd_, p, n);
        if (w >= 0) return w;
        if (errno == EINTR) continue;
        if (errno == EAGAIN) return 0;
        mark_hung();
        return -1;
    }
}

int FdDevice::write(const uint8_t* p, int n) {
    if (n <= 0) return 0;
    const ssize_t w = write_fd(p, static_cast<size_t>(n));
    return w < 0 ? n : static_cast<int>(w);  // w <= n; a line that is gone takes and loses everything
}

void FdDevice::write_urgent(uint8_t b) {
    if (write_fd(&b, 1) != 0) return;
    pollfd pfd{fd_, POLLOUT, 0};
    if (poll(&pfd, 1, kUrgentWaitMs) > 0) write_fd(&b, 1);
}

// A tty's output queue; on a TCP socket the same request gives the bytes
// not yet sent.
int FdDevice::tx_pending() {
    int n = 0;
    if (fd_ < 0 || ioctl(fd_, TIOCOUTQ, &n) != 0) return 0;
    return n > 0 ? n : 0;
}

}  // namespace serial
