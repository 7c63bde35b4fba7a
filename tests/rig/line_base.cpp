/*
 * Keeps received bytes in a buffer and models a transmitter, on top of the clock, take_in and
 * transmit that a derived line supplies. Each look at the received side pulls first and then
 * zeroes fresh_, so only later arrivals count as new. Writes push tx_busy_until_us_ forward, and
 * the queue length is worked back from it.
 */
#include "rig/line_base.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace rig {

LineBase::LineBase() {
    if (const char* path = std::getenv("KT_TRACE")) trace_ = std::fopen(path, "a");
}

LineBase::~LineBase() {
    if (trace_) std::fclose(trace_);
}

void LineBase::trace_bytes(const char* dir, const uint8_t* buf, int n) {
    std::fprintf(trace_, "%lld %s ", static_cast<long long>(now_us()), dir);
    for (int i = 0; i < n; ++i) {
        // Printability goes by the low seven bits: 0xC1 is logged as A, but 0x8D as <8d>.
        uint8_t c = buf[i] & 0x7f;
        if (c >= 32 && c < 127) std::fputc(c, trace_);
        else std::fprintf(trace_, "<%02x>", buf[i]);
    }
    std::fputc('\n', trace_);
    std::fflush(trace_);
}

int LineBase::rx_count() {
    pull();
    fresh_ = 0;
    return static_cast<int>(unread());
}

int LineBase::getc() {
    pull();
    fresh_ = 0;
    // Empty gives 0, just as a received zero byte does; rx_count() tells them apart.
    if (unread() == 0) return 0;
    const uint8_t b = static_cast<uint8_t>(rx_[rx_pos_++]);
    trace("<", &b, 1);
    return b;
}

int LineBase::read(uint8_t* buf, int max) {
    pull();
    fresh_ = 0;
    const int n = static_cast<int>(std::min(unread(), static_cast<size_t>(std::max(max, 0))));
    std::memcpy(buf, rx_.data() + rx_pos_, static_cast<size_t>(n));
    rx_pos_ += static_cast<size_t>(n);
    trace("<", buf, n);
    return n;
}

int LineBase::write(const uint8_t* buf, int len) {
    trace(">", buf, len);
    const int done = transmit(buf, len);
    if (done > 0 && paced && baud > 0) {  // the transmitter model: ten bits a byte
        // Starts when earlier writes are through, or now if idle: 1152 bytes at baud 1152 add
        // 100000 µs.
        const uint64_t start = std::max(tx_busy_until_us_, now_us());
        tx_busy_until_us_ =
            start + static_cast<uint64_t>(done) * 10 * 1000000 / static_cast<uint64_t>(baud * 100);
    }
    if (on_write && len > 0)
        on_write(std::string(reinterpret_cast<const char*>(buf), static_cast<size_t>(len)));
    return done;
}

uint64_t LineBase::tx_left_us() {
    const uint64_t now = now_us();
    return tx_busy_until_us_ > now ? tx_busy_until_us_ - now : 0;
}

int LineBase::tx_pending() {
    if (!paced || hidden_queue || baud <= 0) return 0;
    // Rounds down: 50 µs left at baud 1152 is 0.576 byte, so 0.
    return static_cast<int>(tx_left_us() * static_cast<uint64_t>(baud * 100) / 10 / 1000000);
}

void LineBase::flush_rx() {
    // Pulled first so that bytes already arrived are dropped too.
    pull();
    fresh_ = 0;
    rx_.clear();
    rx_pos_ = 0;
}

void LineBase::rts_off() {
    ++rts_offs;
    rts_low = true;
}

void LineBase::rts_on() {
    ++rts_ons;
    rts_low = false;
}

void LineBase::hand_back(const uint8_t* bytes, int n) {
    handed_back.append(reinterpret_cast<const char*>(bytes), static_cast<size_t>(std::max(n, 0)));
}

}  // namespace rig
