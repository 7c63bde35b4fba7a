// A serial line between two pty masters: bytes travel at the baud rate
// (ten bits a byte), with a one-way delay, and a chosen share of them is
// corrupted. Each side's pty buffer plays its transmit buffer: a byte is
// taken from it only when the line is about to be free.
#pragma once

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <random>
#include <thread>

namespace kt {

class LineRelay {
public:
    struct Config {
        int baud = 115200;
        int delay_ms = 0;         // one way
        double error_rate = 0;    // share of bytes corrupted
        unsigned seed = 1;
    };
    struct Stats {
        long long bytes[2] = {0, 0};  // a to b, b to a
        long long corrupted = 0;
        int64_t first_us = -1, last_us = -1;  // first and last byte on the line
        int64_t header_us = -1;               // start of the first "F" packet
    };

    LineRelay(int fd_a, int fd_b, Config c) : cfg_(c), rng_(c.seed) {
        fd_[0] = fd_a;
        fd_[1] = fd_b;
        if (pipe(stop_) != 0) stop_[0] = stop_[1] = -1;
        thread_ = std::thread([this] { run(); });
    }
    ~LineRelay() {
        stop();
        ::close(stop_[0]);
        ::close(stop_[1]);
    }
    // Ends the relay thread; stats() may be read afterwards.
    void stop() {
        if (!thread_.joinable()) return;
        char c = 1;
        [[maybe_unused]] ssize_t n = ::write(stop_[1], &c, 1);
        thread_.join();
    }
    LineRelay(const LineRelay&) = delete;
    LineRelay& operator=(const LineRelay&) = delete;

    Stats stats() const { return stats_; }

private:
    struct Byte {
        int64_t due_us;
        uint8_t b;
    };
    static int64_t now_us() {
        return std::chrono::duration_cast<std::chrono::microseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }

    void run() {
        const int64_t byte_ns = 10'000'000'000LL / cfg_.baud;
        const int64_t byte_us = std::max<int64_t>(byte_ns / 1000, 1);
        std::bernoulli_distribution hit(cfg_.error_rate);
        std::uniform_int_distribution<int> flip(1, 255);
        for (;;) {
            int64_t now = now_us();
            // Deliver what is due.
            for (int d = 0; d < 2; ++d) {
                uint8_t out[4096];
                int n = 0;
                while (!q_[d].empty() && q_[d].front().due_us <= now && n < 4096) {
                    out[n++] = q_[d].front().b;
                    q_[d].pop_front();
                }
                int off = 0;
                while (off < n) {
                    ssize_t w = ::write(fd_[1 - d], out + off, static_cast<size_t>(n - off));
                    if (w <= 0) break;
                    off += static_cast<int>(w);
                }
            }
            // Take a byte from a side only when its line is about to be free.
            pollfd fds[3];
            int nf = 0;
            int which[2] = {-1, -1};
            for (int d = 0; d < 2; ++d) {
                if (!dead_[d] && free_us_[d] <= now + kLookaheadUs) {
                    which[d] = nf;
                    fds[nf++] = {fd_[d], POLLIN, 0};
                }
            }
            fds[nf++] = {stop_[0], POLLIN, 0};
            int64_t next = now + 1'000'000;
            for (int d = 0; d < 2; ++d) {
                if (!q_[d].empty()) next = std::min(next, q_[d].front().due_us);
                if (which[d] < 0 && !dead_[d]) next = std::min(next, free_us_[d] - kLookaheadUs);
            }
            int timeout = static_cast<int>(std::max<int64_t>(0, (next - now + 999) / 1000));
            if (poll(fds, static_cast<nfds_t>(nf), timeout) < 0) continue;
            if (fds[nf - 1].revents) return;
            now = now_us();
            for (int d = 0; d < 2; ++d) {
                if (which[d] < 0 || !fds[which[d]].revents) continue;
                if (!(fds[which[d]].revents & POLLIN)) {
                    dead_[d] = true;  // the far side hung up
                    continue;
                }
                // As many bytes as the line carries in twice the look-ahead.
                int room = static_cast<int>(std::max<int64_t>(1, 2 * kLookaheadUs / std::max<int64_t>(byte_us, 1)));
                uint8_t in[256];
                ssize_t got = ::read(fd_[d], in, static_cast<size_t>(std::min(room, 256)));
                if (got <= 0) dead_[d] = true;
                for (ssize_t i = 0; i < got; ++i) {
                    // Wire time is kept in nanoseconds: 10 bits at 115200 is
                    // 86.8 microseconds, and rounding it would speed the line up.
                    int64_t start_ns = std::max(now * 1000, free_ns_[d]);
                    free_ns_[d] = start_ns + byte_ns;
                    free_us_[d] = free_ns_[d] / 1000;
                    int64_t start = start_ns / 1000;
                    uint8_t b = in[i];
                    if (cfg_.error_rate > 0 && hit(rng_)) {
                        b = static_cast<uint8_t>(b ^ flip(rng_));
                        ++stats_.corrupted;
                    }
                    q_[d].push_back({free_us_[d] + cfg_.delay_ms * 1000LL, b});
                    ++stats_.bytes[d];
                    // Notes where the first file header starts (its TYPE is
                    // the third character after the MARK).
                    uint8_t c7 = in[i] & 0x7f;
                    if (c7 == 1) {
                        after_mark_[d] = 0;
                        mark_us_[d] = start;
                    } else if (after_mark_[d] >= 0 && ++after_mark_[d] == 3) {
                        if (c7 == 'F' && stats_.header_us < 0) stats_.header_us = mark_us_[d];
                        after_mark_[d] = -1;
                    }
                    if (stats_.first_us < 0) stats_.first_us = start;
                    stats_.last_us = free_us_[d] + cfg_.delay_ms * 1000LL;
                }
            }
        }
    }

    // Bytes are taken from a side this long before the line is free, so a
    // late wake-up of this thread never leaves the line idle.
    static constexpr int64_t kLookaheadUs = 3000;
    Config cfg_;
    std::mt19937 rng_;
    int fd_[2];
    int stop_[2] = {-1, -1};
    std::deque<Byte> q_[2];
    int64_t free_us_[2] = {0, 0};
    int64_t free_ns_[2] = {0, 0};
    bool dead_[2] = {false, false};
    int after_mark_[2] = {-1, -1};
    int64_t mark_us_[2] = {0, 0};
    Stats stats_;
    std::thread thread_;
};

}  // namespace kt
