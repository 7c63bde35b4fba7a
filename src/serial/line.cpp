#include "serial/line.h"

#include <algorithm>
#include <cstring>

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/idle.h"
#include "platform/keys.h"
#include "platform/signals.h"

namespace serial {
namespace {

// How often a CTS wait looks at the line again: the modem status lines
// give no event to wait on.
constexpr uint64_t kCtsPollMs = 10;
// Upper bound of one wait for a full transmitter before asking again.
constexpr uint64_t kTxWaitMs = 1000;

// The keyboard stays live while a send waits: Esc gives the send up (and is
// taken, so it is not sent as a typed key); Alt-Q gives it up and stays
// queued, so the main loop quits once the caller returns. A termination
// signal a transfer holds gives it up as well.
bool give_up_key() {
    if (platform::held_end_signal()) return true;
    platform::Console& con = platform::console();
    if (con.take_key({27, platform::scan::Esc})) return true;
    return con.key_queued({0, platform::alt_letter_scan('q')});
}

}  // namespace

uint32_t com_seconds_now() { return platform::bios_ticks() * 10 / 182; }

uint64_t deadline_after_ticks(uint32_t n) {
    uint64_t m = platform::millis_of_day();
    uint64_t target = uint64_t{platform::ticks_from_ms_of_day(m)} + n;
    uint64_t target_ms =
        (target * platform::kMsPerDay + platform::kTicksPerDay - 1) / platform::kTicksPerDay;
    return platform::millis() + (target_ms > m ? target_ms - m : 1);
}

void Line::attach(Device* dev, bool rts_cts, bool xon_xoff, int tx_timeout) {
    std::lock_guard lock(tx_mu_);
    dev_ = dev;
    replies_.clear();
    gone_ = false;
    ring_.set_size(rts_cts || xon_xoff ? kRingSize : kWideRingSize);
    rts_cts_ = rts_cts;
    xon_xoff_ = xon_xoff;
    tx_timeout_ = tx_timeout;
}

// Terminal replies still queued belong to the session before the change
// (a transfer must not start with them), as with a close and open.
void Line::reconfigure(bool rts_cts, bool xon_xoff, int tx_timeout) {
    std::lock_guard lock(tx_mu_);
    replies_.clear();
    rts_cts_ = rts_cts;
    xon_xoff_ = xon_xoff;
    tx_timeout_ = tx_timeout;
}

// The ring is emptied, so a peer stopped by XOFF is released now rather
// than at the first read after the next open (which would also keep that
// open from stopping the peer). RTS goes off with the close anyway.
void Line::detach() {
    std::lock_guard lock(tx_mu_);
    if (xoff_sent_.exchange(false) && dev_) dev_->write_urgent(kXon);
    rts_dropped_.store(false);
    dev_ = nullptr;
    replies_.clear();
    ring_.reset();
}

// The run is stored at once; the flow-control bytes in it count even when
// the ring has no room for them. The waiting count after the store is the
// highest the run reached, so the peer is stopped exactly when some byte of
// the run left more than the high-water mark waiting.
void Line::receive(const uint8_t* p, size_t n) {
    if (n == 0) return;
    received_.store(received_.load(std::memory_order_relaxed) + n, std::memory_order_relaxed);
    // Most runs hold neither byte: two quick scans instead of a test per byte.
    if (std::memchr(p, kXon, n) || std::memchr(p, kXoff, n)) {
        for (size_t i = 0; i < n; ++i) {
            if (p[i] == kXon) peer_xoff_.store(false);
            else if (p[i] == kXoff) peer_xoff_.store(true);
        }
    }
    if (ring_.store_run(p, n) <= kHighWater) return;
    if (xon_xoff_.load() && !xoff_sent_.load()) {
        std::lock_guard lock(tx_mu_);
        xoff_sent_.store(true);
        if (dev_) dev_->write_urgent(kXoff);
    }
    if (rts_cts_.load()) {
        // Dropped again for every run above the mark, so a program that
        // raised RTS meanwhile is stopped again.
        std::lock_guard lock(tx_mu_);
        if (dev_) dev_->set_rts(false);
        rts_dropped_.store(true);
    }
    release_from_receive_side();
}

// The program may have drained the ring below the low-water mark between
// the count that decided to stop the peer and the flag being set; it then
// may never read again. Release here in that case.
void Line::release_from_receive_side() {
    if (ring_.count() >= kLowWater) return;
    std::lock_guard lock(tx_mu_);
    if (xoff_sent_.exchange(false) && dev_) dev_->write_urgent(kXon);
    if (rts_dropped_.exchange(false) && dev_) dev_->set_rts(true);
}

void Line::release() {
    if (ring_.count() >= kLowWater) return;
    if (xoff_sent_.load() && xoff_sent_.exchange(false)) putc(kXon);
    if (rts_dropped_.load()) {
        std::lock_guard lock(tx_mu_);
        if (rts_dropped_.exchange(false) && dev_) dev_->set_rts(true);
    }
}

// The reader stopped with the ring full; it is woken once half the ring is
// free, so it reads again in one large run rather than a few bytes after
// every read of the program.
void Line::unblock_receive() {
    if (!rx_blocked_.load() || ring_.count() >= ring_.size() / 2) return;
    if (rx_blocked_.exchange(false)) {
        std::lock_guard lock(tx_mu_);
        if (dev_) dev_->kick();
    }
}

int Line::getc() {
    release();
    int b = ring_.take();
    if (b < 0) return 0;
    unblock_receive();
    return b;
}

int Line::read(uint8_t* buf, int max) {
    int n = max > 0 ? ring_.read(buf, max) : 0;
    if (n > 0) unblock_receive();
    release();
    return n;
}

void Line::timer_start() { timer_mark_ = platform::bios_ticks(); }

// Whole seconds (ticks x 10 / 182) on a tick count that runs on past
// midnight: the seconds of a day end at 86430, not 86400, so adding 86400
// seconds after a wrap would expire the timer early in the last half
// minute of the day.
bool Line::timer_expired() const {
    uint64_t now = platform::bios_ticks();
    if (now < timer_mark_) now += platform::kTicksPerDay;
    int64_t passed = static_cast<int64_t>(now * 10 / 182) - static_cast<int64_t>(uint64_t{timer_mark_} * 10 / 182);
    return passed >= tx_timeout_;
}

// Sleeps until the timer's second count changes (or anything wakes us).
void Line::wait_timer_tick() const {
    uint32_t t = platform::bios_ticks();
    uint32_t s = t * 10 / 182;
    uint32_t next = ((s + 1) * 182 + 9) / 10;
    if (next > platform::kTicksPerDay) next = platform::kTicksPerDay;
    platform::idle_until_input(deadline_after_ticks(next > t ? next - t : 1));
}

int Line::wait_peer_xon() {
    timer_start();
    while (peer_xoff_.load()) {
        if (timer_expired() || give_up_key()) return -2;
        wait_timer_tick();
    }
    return 0;
}

int Line::wait_cts() {
    timer_start();
    while (!dev_->cts()) {
        if (timer_expired() || give_up_key()) return -2;
        platform::idle_until_input(platform::millis() + kCtsPollMs);
    }
    return 0;
}

bool Line::gone() {
    if (!gone_ && dev_ && dev_->gone()) gone_ = true;
    return gone_;
}

int Line::device_write(const uint8_t* p, int n) {
    int w;
    {
        std::lock_guard lock(tx_mu_);
        w = dev_ ? dev_->write(p, n) : n;
    }
    if (dev_ && !gone_ && dev_->gone()) gone_ = true;
    return w;
}

// The transmitter takes nothing: sleep until the device can take bytes, a
// key is pressed or the time-out passes. The time-out runs from the first
// such wait of the call, so a host that stops reading (or reads a byte now
// and then) holds a send for at most tx_timeout seconds in all.
int Line::wait_transmitter(uint64_t* deadline) {
    uint64_t now = platform::millis();
    if (*deadline == 0) *deadline = now + static_cast<uint64_t>(tx_timeout_ > 0 ? tx_timeout_ : 0) * 1000;
    if (now >= *deadline || give_up_key()) return -2;
    dev_->want_writable();
    platform::idle_until_input(std::min(*deadline, now + kTxWaitMs));
    return give_up_key() ? -2 : 0;
}

int Line::send(const uint8_t* p, int n, bool flow_exempt, uint64_t* deadline) {
    int sent = 0;
    while (sent < n) {
        if (!flow_exempt && xon_xoff_.load() && peer_xoff_.load() && wait_peer_xon() < 0) return -2;
        if (rts_cts_.load() && wait_cts() < 0) return -2;
        int w = device_write(p + sent, n - sent);
        if (w > 0) {
            sent += w;
        } else if (wait_transmitter(deadline) < 0) {
            return -2;
        }
    }
    return n;
}

int Line::send_replies(uint64_t* deadline) {
    while (!replies_.empty()) {
        // One byte at a time through send(), so what went is known exactly
        // when a wait gives up.
        int w = send(reinterpret_cast<const uint8_t*>(replies_.data()), 1, false, deadline);
        if (w < 0) return -2;
        replies_.erase(0, 1);
    }
    return 0;
}

// A host that asks and never reads is dropped on every reply: that path
// looks at the queue's room first and reads no clock.
bool Line::reply(const char* text) {
    if (!dev_) return false;
    size_t n = strnlen(text, kReplyRoom + 1);
    if (n == 0) return true;
    if (replies_.size() + n > kReplyRoom || gone()) {
        ++replies_dropped_;
        return false;
    }
    uint64_t now = platform::coarse_millis();
    if (now > reply_budget_ms_) {
        reply_budget_ = std::min<double>(
            kReplyRoom, reply_budget_ + static_cast<double>(now - reply_budget_ms_) * kReplyRefillPerSec / 1000.0);
        reply_budget_ms_ = now;
    }
    if (static_cast<double>(n) > reply_budget_) {
        ++replies_dropped_;
        return false;
    }
    reply_budget_ -= static_cast<double>(n);
    replies_.append(text, n);
    drain_replies();
    return true;
}

void Line::drain_replies() {
    if (!dev_ || replies_.empty()) return;
    while (!replies_.empty()) {
        // Held by the peer's flow control: its release wakes the program.
        if (xon_xoff_.load() && peer_xoff_.load()) return;
        if (rts_cts_.load() && !dev_->cts()) return;
        // replies_ holds at most kReplyRoom bytes, so its size is an int.
        int w = device_write(reinterpret_cast<const uint8_t*>(replies_.data()),
                             static_cast<int>(std::min(replies_.size(), kReplyRoom)));
        if (gone_) {
            replies_.clear();
            return;
        }
        if (w <= 0) break;
        replies_.erase(0, static_cast<size_t>(w));
    }
    // The transmitter is full: wake the main loop when it can take more.
    if (!replies_.empty()) dev_->want_writable();
}

int Line::putc(uint8_t b) {
    if (!dev_) return 0;
    uint64_t deadline = 0;
    // XON and XOFF go out at once, ahead of queued replies and never held.
    bool flow = b == kXon || b == kXoff;
    if (!flow && send_replies(&deadline) < 0) return -2;
    return send(&b, 1, flow, &deadline) < 0 ? -2 : 0;
}

int Line::write(const uint8_t* buf, int len) {
    if (!dev_) return len > 0 ? len : 0;
    uint64_t deadline = 0;
    if (send_replies(&deadline) < 0) return -2;
    return len > 0 ? send(buf, len, false, &deadline) : 0;
}

int Line::puts(const char* text) {
    return write(reinterpret_cast<const uint8_t*>(text), static_cast<int>(strnlen(text, 4096)));
}

void Line::set_rts(bool on) {
    std::lock_guard lock(tx_mu_);
    if (dev_) dev_->set_rts(on);
}

void Line::set_dtr(bool on) {
    std::lock_guard lock(tx_mu_);
    if (dev_) dev_->set_dtr(on);
}

void Line::set_break(bool on) {
    std::lock_guard lock(tx_mu_);
    if (dev_) dev_->set_break(on);
}

}  // namespace serial
