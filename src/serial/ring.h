// The receive ring between one writer of rx_head (the receive side) and one
// writer of rx_tail (the program). It holds 4096 bytes (up to 4095 waiting)
// on a line with flow control, whose thresholds count against it; a line
// without flow control gets 65536, so a fast stream is handed over in large
// runs. A byte that arrives when the ring is full is dropped and counted,
// so the bytes already stored are never overwritten.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace serial {

inline constexpr int kRingSize = 4096;       // with flow control
inline constexpr int kWideRingSize = 65536;  // without
inline constexpr int kHighWater = 3072;  // strictly more waiting stops the peer
inline constexpr int kLowWater = 1024;   // strictly fewer waiting releases it
inline constexpr uint8_t kXon = 0x11;
inline constexpr uint8_t kXoff = 0x13;

class RxRing {
public:
    // Only while no receive side runs and the ring is empty (port closed):
    // kRingSize or kWideRingSize.
    void set_size(int size) { mask_ = static_cast<uint16_t>((size == kWideRingSize ? kWideRingSize : kRingSize) - 1); }
    int size() const { return mask_ + 1; }

    // Bytes waiting, 0..size()-1. Either side may call it.
    int count() const {
        return (head_.load(std::memory_order_acquire) - tail_.load(std::memory_order_acquire)) & mask_;
    }

    // Receive side: stores up to n bytes as one run (one publication of
    // rx_head); the bytes past the ring's room are dropped and counted.
    // Returns the bytes waiting after the store as the receive side sees
    // them (the program may have taken some meanwhile).
    int store_run(const uint8_t* p, size_t n) {
        const uint16_t h = head_.load(std::memory_order_relaxed);
        const uint16_t t = tail_.load(std::memory_order_acquire);
        const int waiting = (h - t) & mask_;
        const size_t room = static_cast<size_t>(mask_ - waiting);
        const size_t take = n < room ? n : room;
        if (take < n) dropped_.fetch_add(n - take, std::memory_order_relaxed);
        const size_t first = std::min(take, static_cast<size_t>(size() - h));
        std::memcpy(buf_ + h, p, first);
        std::memcpy(buf_, p + first, take - first);
        head_.store(static_cast<uint16_t>((h + take) & mask_), std::memory_order_release);
        return waiting + static_cast<int>(take);
    }

    // Program side: takes the next byte; -1 when empty.
    int take() {
        uint16_t t = tail_.load(std::memory_order_relaxed);
        if (t == head_.load(std::memory_order_acquire)) return -1;
        uint8_t b = buf_[t];
        tail_.store(static_cast<uint16_t>((t + 1) & mask_), std::memory_order_release);
        return b;
    }

    // Program side: copies up to max waiting bytes in order.
    int read(uint8_t* out, int max) {
        const uint16_t t = tail_.load(std::memory_order_relaxed);
        const uint16_t h = head_.load(std::memory_order_acquire);
        const int n = std::min(max, (h - t) & mask_);
        if (n <= 0) return 0;
        const int first = std::min(n, size() - static_cast<int>(t));
        std::memcpy(out, buf_ + t, static_cast<size_t>(first));
        std::memcpy(out + first, buf_, static_cast<size_t>(n - first));
        tail_.store(static_cast<uint16_t>((t + n) & mask_), std::memory_order_release);
        return n;
    }

    // Program side: discards every waiting byte.
    void flush() { tail_.store(head_.load(std::memory_order_acquire), std::memory_order_release); }

    // Only while no receive side runs (port closed): both indexes to 0.
    void reset() {
        head_.store(0);
        tail_.store(0);
    }

    uint64_t dropped() const { return dropped_.load(std::memory_order_relaxed); }

private:
    uint8_t buf_[kWideRingSize] = {};
    uint16_t mask_ = kRingSize - 1;
    std::atomic<uint16_t> head_{0};  // written only by the receive side
    std::atomic<uint16_t> tail_{0};  // written only by the program
    std::atomic<uint64_t> dropped_{0};
};

}  // namespace serial
