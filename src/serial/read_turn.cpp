#include "serial/read_turn.h"

#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>

#include "platform/stream_quiet.h"

#include "serial/ring.h"

namespace serial {

uint64_t hold_bound_ms(const LineParams& p) {
    if (p.baud <= 0) return 1;
    const uint64_t bits = 1 + static_cast<uint64_t>(p.data_bits) + (p.parity == 'N' ? 0 : 1) +
                          static_cast<uint64_t>(p.stop_bits);
    const uint64_t ms = uint64_t{kHoldBytes} * bits * 1000 / static_cast<uint64_t>(p.baud);
    return ms < 1 ? 1 : ms;
}

ReadTurn::ReadTurn() : buf_(kWideRingSize) {
    timer_fd_ = timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK);
}

ReadTurn::~ReadTurn() {
    stop();
    if (timer_fd_ >= 0) close(timer_fd_);
}

void ReadTurn::start(Device* dev, Line* line, uint64_t bound_ms) {
    stop();
    dev_ = dev;
    line_ = line;
    set_bound_ms(bound_ms);
    park_ = false;
    flood_taken_ = false;
    flooding_ = false;
    mark_ms_ = platform::millis();
    mark_received_ = line->received();
    thread_ = std::thread(&ReadTurn::run, this);
}

void ReadTurn::stop() {
    if (!thread_.joinable()) return;
    dev_->stop_read();
    thread_.join();
    park_ = false;
    in_park_ = false;
}

// One shot, bound_ms from now; setting it again discards an expiry not yet read.
void ReadTurn::arm_timer() {
    if (timer_fd_ < 0) return;
    const uint64_t ms = bound_ms_.load();
    itimerspec t{};
    t.it_value.tv_sec = static_cast<time_t>(ms / 1000);
    t.it_value.tv_nsec = static_cast<long>(ms % 1000) * 1000000L;
    timerfd_settime(timer_fd_, 0, &t, nullptr);
}

// With the ring full it stops reading, so the kernel (or TCP) holds the
// rest, until the program makes room. A flood is handed over at once;
// anything less wakes the program only outside the terminal's batched wait
// (which takes it up by itself).
void ReadTurn::run() {
    for (;;) {
        // A release ends the park; so does the timer, a stop or a write
        // that needs the reader's own wait, and then one read follows (it
        // returns at the next bytes or kick, and the reader parks again if
        // still asked to).
        if (park_.load() && timer_fd_ >= 0) {
            arm_timer();
            in_park_.store(true);
            while (park_.load() && !dev_->park(timer_fd_)) {
            }
            in_park_.store(false);
        }
        std::unique_lock lock(read_mu_);
        int room = line_->rx_room();
        if (room <= 0) {
            line_->set_rx_blocked(true);
            room = line_->rx_room();
            if (room > 0) line_->set_rx_blocked(false);
        }
        const int n = dev_->read(buf_.data(), room > 0 ? room : 0);
        if (n > 0) {
            line_->receive(buf_.data(), static_cast<size_t>(n));
            lock.unlock();
            if (line_->rx_count() >= kWakeAtOnce) platform::wake();
            else platform::wake_received();
        } else if (n == -1) {
            platform::wake();  // carrier has gone; let the program see it
            return;
        } else if (n == -2) {
            return;
        }
    }
}

// At the line's speed kHoldBytes take bound_ms. A mark older than the
// longest frame (a wait the first bytes of a flood ended) counts as that
// old, so those bytes are judged against one frame's worth. A flood ends
// only after a calm time of a frame at least: a wait ended at once (by a
// wake-up given during the pass) has seen too little to say.
bool ReadTurn::flood_since_mark() {
    const uint64_t now = platform::millis();
    const uint64_t received = line_->received();
    const uint64_t came = received - mark_received_;
    const uint64_t ms = std::min<uint64_t>(now - mark_ms_, kFloodWindowMs);
    const uint64_t line_brings = ms * kHoldBytes / bound_ms_.load();
    const uint64_t floor = ms * kFloodFloorPerSec / 1000;
    const bool over = came > std::max(2 * line_brings, floor) + kFloodSlack;
    if (!over && flooding_ && ms < kFloodCalmMs) return true;
    flooding_ = over;
    mark_ms_ = now;
    mark_received_ = received;
    return over;
}

// After a frame whose take found a flood the reader keeps the turn for one
// wait at least: the pass since that take, with nobody reading, says
// nothing of the line's rate.
bool ReadTurn::park() {
    if (!running() || !dev_->parks() || timer_fd_ < 0) return false;
    const bool flood = flood_since_mark() || flood_taken_;
    flood_taken_ = false;
    if (flood) {
        release();
        return false;
    }
    if (park_.load()) return true;
    park_.store(true);
    dev_->kick();  // the reader leaves its read and parks
    return true;
}

void ReadTurn::release() {
    if (running()) {
        mark_ms_ = platform::millis();
        mark_received_ = line_->received();
    }
    if (!park_.load()) return;
    park_.store(false);
    dev_->kick();
}

// The reader may not have parked yet (or may be reading after its park
// ended): then it holds the turn, and hands over what comes itself.
void ReadTurn::take() {
    if (!park_.load()) return;
    bool gone = false;
    {
        std::unique_lock lock(read_mu_, std::try_to_lock);
        if (lock.owns_lock()) {
            for (;;) {
                const int room = line_->rx_room();
                if (room <= 0) break;
                const int n = dev_->read_now(buf_.data(), room);
                if (n <= 0) {
                    gone = n < 0;
                    break;
                }
                line_->receive(buf_.data(), static_cast<size_t>(n));
                taken_ += static_cast<uint64_t>(n);
                if (n < room) break;
            }
            arm_timer();
        }
    }
    // A flood goes back to the reader; so does a line that has gone (its
    // read finds the end, wakes the program and ends).
    flood_taken_ = flood_since_mark();
    if (flood_taken_ || gone) release();
}

}  // namespace serial

namespace serial {

int64_t ReadTurn::arrived() {
    if (!running()) return -1;
    const long unread = dev_->rx_unread();
    if (unread < 0) return -1;
    return static_cast<int64_t>(line_->received()) + unread;
}

uint64_t ReadTurn::quiet_gap_ms() const { return platform::quiet_gap_ms(bound_ms_.load(), kHoldBytes); }

}  // namespace serial
