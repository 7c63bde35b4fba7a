// The receive ring: 4096 bytes between one writer of rx_head (the receive
// side) and one writer of rx_tail (the program). Up to 4095 bytes wait; a
// byte that arrives when the ring is full is dropped and counted, so the
// bytes already stored are never overwritten.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace serial {

inline constexpr int kRingSize = 4096;
inline constexpr int kHighWater = 3072;  // strictly more waiting stops the peer
inline constexpr int kLowWater = 1024;   // strictly fewer waiting releases it
inline constexpr uint8_t kXon = 0x11;
inline constexpr uint8_t kXoff = 0x13;

class RxRing {
public:
    // Bytes waiting, 0..4095. Either side may call it.
    int count() const {
        int n = static_cast<int>(head_.load(std::memory_order_acquire)) -
                static_cast<int>(tail_.load(std::memory_order_acquire));
        return n < 0 ? n + kRingSize : n;
    }

    // Receive side: stores one byte; false when the ring is full and the
    // byte was dropped.
    bool store(uint8_t b) {
        uint16_t h = head_.load(std::memory_order_relaxed);
        uint16_t next = static_cast<uint16_t>((h + 1) % kRingSize);
        if (next == tail_.load(std::memory_order_acquire)) {
            dropped_.fetch_add(1, std::memory_order_relaxed);
            return false;
        }
        buf_[h] = b;
        head_.store(next, std::memory_order_release);
        return true;
    }

    // Receive side: stores up to n bytes as one run (one publication of
    // rx_head); the bytes past the ring's room are dropped and counted.
    // Returns the bytes waiting after the store as the receive side sees
    // them (the program may have taken some meanwhile).
    int store_run(const uint8_t* p, size_t n) {
        const uint16_t h = head_.load(std::memory_order_relaxed);
        const uint16_t t = tail_.load(std::memory_order_acquire);
        int waiting = static_cast<int>(h) - static_cast<int>(t);
        if (waiting < 0) waiting += kRingSize;
        const size_t room = static_cast<size_t>(kRingSize - 1 - waiting);
        const size_t take = n < room ? n : room;
        if (take < n) dropped_.fetch_add(n - take, std::memory_order_relaxed);
        const size_t first = std::min(take, static_cast<size_t>(kRingSize - h));
        std::memcpy(buf_ + h, p, first);
        std::memcpy(buf_, p + first, take - first);
        head_.store(static_cast<uint16_t>((h + take) % kRingSize), std::memory_order_release);
        return waiting + static_cast<int>(take);
    }

    // Program side: takes the next byte; -1 when empty.
    int take() {
        uint16_t t = tail_.load(std::memory_order_relaxed);
        if (t == head_.load(std::memory_order_acquire)) return -1;
        uint8_t b = buf_[t];
        tail_.store(static_cast<uint16_t>((t + 1) % kRingSize), std::memory_order_release);
        return b;
    }

    // Program side: copies up to max waiting bytes in order.
    int read(uint8_t* out, int max) {
        const uint16_t t = tail_.load(std::memory_order_relaxed);
        const uint16_t h = head_.load(std::memory_order_acquire);
        int waiting = static_cast<int>(h) - static_cast<int>(t);
        if (waiting < 0) waiting += kRingSize;
        const int n = std::min(max, waiting);
        if (n <= 0) return 0;
        const int first = std::min(n, kRingSize - static_cast<int>(t));
        std::memcpy(out, buf_ + t, static_cast<size_t>(first));
        std::memcpy(out + first, buf_, static_cast<size_t>(n - first));
        tail_.store(static_cast<uint16_t>((t + n) % kRingSize), std::memory_order_release);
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
    uint8_t buf_[kRingSize] = {};
    std::atomic<uint16_t> head_{0};  // written only by the receive side
    std::atomic<uint16_t> tail_{0};  // written only by the program
    std::atomic<uint64_t> dropped_{0};
};

}  // namespace serial
