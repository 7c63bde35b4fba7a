/*
 * Connects a transfer engine to a file descriptor through non-blocking calls and poll. Input is
 * pulled into a ring by fill(), which rx_count, read and flush_rx run first, so they see what the
 * kernel already holds. Output has no buffer here: write goes straight to the descriptor and waits
 * when it is full. The ring state has no lock, so calls must come from one thread at a time.
 */
#include "linesim/fd_line.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "linesim/linesim.h"

namespace linesim {

FdLine::FdLine(int fd, int baud_code) : fd_(fd), baud_(baud_code) {
    fcntl(fd_, F_SETFL, fcntl(fd_, F_GETFL) | O_NONBLOCK);
}

void FdLine::fill() {
    while (count_ < static_cast<int>(sizeof ring_)) {
        int tail = (head_ + count_) % static_cast<int>(sizeof ring_);
        // Limited to the stretch before the ring's end. With head_ 4000 and count_ 50, tail is
        // 4050 and room 46; the next pass continues at index 0.
        int room = std::min(static_cast<int>(sizeof ring_) - count_,
                            static_cast<int>(sizeof ring_) - tail);
        ssize_t n = ::read(fd_, ring_ + tail, static_cast<size_t>(room));
        // End of file and errors look the same as no data yet.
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
    // An empty ring also gives 0, so check rx_count first to tell it from a zero byte.
    return read(&b, 1) == 1 ? b : 0;
}

int FdLine::read(uint8_t* buf, int max) {
    fill();
    int n = 0;
    while (n < max && count_ > 0) {
        int chunk = std::min({max - n, count_, static_cast<int>(sizeof ring_) - head_});
        std::copy(ring_ + head_, ring_ + head_ + chunk, buf + n);
        n += chunk;
        head_ = (head_ + chunk) % static_cast<int>(sizeof ring_);
        count_ -= chunk;
    }
    return n;
}

int FdLine::write(const uint8_t* buf, int len) {
    int done = 0;
    while (done < len) {
        ssize_t n = ::write(fd_, buf + done, static_cast<size_t>(len - done));
        if (n > 0) {
            done += static_cast<int>(n);
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR) return -2;
        pollfd p{fd_, POLLOUT, 0};
        // Gives up after 15 seconds without room; the caller gets -2 even if part of the data went
        // out.
        if (poll(&p, 1, 15000) <= 0) return -2;
    }
    return done;
}

void FdLine::flush_rx() {
    fill();
    head_ = count_ = 0;
    uint8_t scratch[4096];
    while (::read(fd_, scratch, sizeof scratch) > 0) {
    }
}

void FdLine::wait(uint64_t deadline_ms) {
    ++waits;
    uint64_t now = now_ms();
    if (deadline_ms <= now) return;
    uint64_t left = deadline_ms - now;
    pollfd p{fd_, POLLIN, 0};
    // Returns early on input; the cap keeps the value within poll's int.
    poll(&p, 1, static_cast<int>(std::min<uint64_t>(left, 1u << 30)));
}

uint64_t FdLine::now_ms() { return now_us() / 1000; }

// 18.2 ticks per second: 10000 ms gives 182.
uint32_t FdLine::ticks() { return static_cast<uint32_t>(now_ms() * 182 / 10000); }

}  // namespace linesim
