/*
 * Received bytes pass from a non-blocking descriptor through fill() into a ring, from which read()
 * takes them; written bytes go straight to the descriptor. When an output-queue descriptor is
 * given, a completed write also moves forward the time at which a modelled transmitter falls idle,
 * and tx_pending() turns the rest of that time back into bytes. Timing comes from the steady
 * clock, so a deadline for wait() must be built from this object's now_ms().
 */
#include "rig/fd_line.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>

#include "platform/clock.h"

namespace rig {

namespace {

// Must equal the size of ring_ in the class, since the index arithmetic wraps here.
constexpr int kRing = 4096;
constexpr uint64_t kWriteGiveUpMs = 15000;

int64_t real_us() {
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

// The cap keeps the cast to int from going negative, which poll would take as waiting for ever.
int poll_ms(uint64_t left_ms) { return static_cast<int>(std::min<uint64_t>(left_ms, 1u << 30)); }

}  // namespace

FdLine::FdLine(int fd, int baud_code, int outq_fd) : fd_(fd), baud_(baud_code), outq_fd_(outq_fd) {
    fcntl(fd_, F_SETFL, fcntl(fd_, F_GETFL) | O_NONBLOCK);
    if (const char* path = std::getenv("KT_TRACE")) trace_ = std::fopen(path, "a");
}

FdLine::~FdLine() {
    if (trace_) std::fclose(trace_);
}

void FdLine::trace(const char* dir, const uint8_t* buf, int n) {
    if (!trace_ || n <= 0) return;
    std::fprintf(trace_, "%lld %s ", static_cast<long long>(real_us()), dir);
    for (int i = 0; i < n; ++i) {
        // The top bit is dropped before the printable test: 0xc1 is logged as A, while 0x8d
        // becomes a control and is logged in hex with its full value.
        uint8_t c = buf[i] & 0x7f;
        if (c >= 32 && c < 127) std::fputc(c, trace_);
        else std::fprintf(trace_, "<%02x>", buf[i]);
    }
    std::fputc('\n', trace_);
    std::fflush(trace_);
}

void FdLine::fill() {
    while (count_ < kRing) {
        int tail = (head_ + count_) % kRing;
        // One read covers only the stretch up to the ring's end: with head_ 4000 and count_ 0 it
        // asks for 96 bytes, then wraps and asks for 4000. When the ring is full, later bytes stay
        // in the kernel.
        int room = std::min(kRing - count_, kRing - tail);
        ssize_t n = ::read(fd_, ring_ + tail, static_cast<size_t>(room));
        if (n <= 0) break;
        count_ += static_cast<int>(n);
    }
}

int FdLine::rx_count() {
    fill();
    return count_;
}

int FdLine::getc() {
    uint8_t b = 0;
    // An empty line also gives 0, so a caller that must tell it from a zero byte asks rx_count()
    // first.
    return read(&b, 1) == 1 ? b : 0;
}

int FdLine::read(uint8_t* buf, int max) {
    fill();
    int n = 0;
    while (n < max && count_ > 0) {
        int chunk = std::min({max - n, count_, kRing - head_});
        std::copy(ring_ + head_, ring_ + head_ + chunk, buf + n);
        n += chunk;
        head_ = (head_ + chunk) % kRing;
        count_ -= chunk;
    }
    trace("<", buf, n);
    return n;
}

int FdLine::write(const uint8_t* buf, int len) {
    trace(">", buf, len);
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
        // The limit runs from the start of the call, not from the last progress.
        if (now >= give_up) return -2;
        pollfd p{fd_, POLLOUT, 0};
        poll(&p, 1, poll_ms(give_up - now));
    }
    if (outq_fd_ >= 0 && baud_ > 0) {  // the transmitter model: ten bits a byte
        // New bytes queue behind those still going out. At baud_ 1152, 1152 bytes take 1152 * 10 *
        // 1000000 / 115200 = 100000 microseconds.
        int64_t start = std::max(tx_busy_until_us_, real_us());
        tx_busy_until_us_ = start + static_cast<int64_t>(done) * 10 * 1000000 / (baud_ * 100);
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
    int64_t left = tx_busy_until_us_ - real_us();
    int modelled = 0;
    // The inverse of the sum in write(): 50000 microseconds left at baud_ 1152 are 576 bytes.
    if (left > 0 && baud_ > 0) modelled = static_cast<int>(left * (baud_ * 100) / 10 / 1000000);
    return std::max(n, modelled);
}

void FdLine::flush_rx() {
    fill();
    head_ = count_ = 0;
    uint8_t scratch[kRing];
    // This loop ends on an empty queue only because the descriptor is non-blocking.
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

uint64_t FdLine::now_ms() { return static_cast<uint64_t>(real_us() / 1000); }

uint32_t FdLine::ticks() { return platform::ticks_from_ms_of_day(now_ms()); }

}  // namespace rig
