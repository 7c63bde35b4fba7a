// Whose turn it is to read a line's device. The reader thread plays the
// receive interrupt: it reads the device and runs the receive algorithm
// (Line::receive). While the terminal takes a stream up once a frame it
// parks instead, and the main thread, when its frame's wait ends, reads
// what the device holds itself through the same Line::receive, so the
// ring's rules and flow control are those of the reader's path and the
// process wakes once a frame instead of at every run the line delivers.
//
// Only the side holding read_mu_ reads the device or calls receive(): the
// reader holds it across each read() and gives it up only to park; the
// main thread only ever tries it. A parked reader's timer (a timerfd) is
// set to the hold bound after every read of the device, so bytes never
// wait there longer than that even when the main thread stops taking them.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/idle.h"
#include "serial/device.h"
#include "serial/line.h"

namespace serial {

// Bytes that may arrive while a device is not read: half the kernel's
// 4 KiB tty read buffer, so a UART's bytes are never dropped there.
inline constexpr int kHoldBytes = 2048;
// Bytes waiting from which the reader wakes the program at once, whatever
// its wait: a flood.
inline constexpr int kWakeAtOnce = 1024;

// The time kHoldBytes take at the line's speed and format (start bit, data
// bits, parity, stop bits), at least 1 ms.
uint64_t hold_bound_ms(const LineParams& p);

class ReadTurn : public platform::ParkedReader {
public:
    ReadTurn();
    ~ReadTurn() override;
    ReadTurn(const ReadTurn&) = delete;
    ReadTurn& operator=(const ReadTurn&) = delete;

    // Program side: starts the reader thread on dev into line (dev->threaded()).
    void start(Device* dev, Line* line, uint64_t bound_ms);
    // Program side: stops the reader (stop_read() on the device) and joins it.
    void stop();
    bool running() const { return thread_.joinable(); }
    void set_bound_ms(uint64_t ms) { bound_ms_.store(ms < 1 ? 1 : ms); }
    uint64_t bound_ms() const { return bound_ms_.load(); }

    // platform::ParkedReader, main thread. park() does nothing while a
    // flood comes in (the reader hands it over faster than frames could),
    // and take() hands a flood back to the reader: since the last wait
    // began, more than kFloodSlack beyond what twice the line's speed
    // brings, and beyond kFloodFloorPerSec (a pty or a network line brings
    // bytes at any speed its setting names); it ends after kFloodCalmMs of
    // calm at least. take() reads the device when
    // the reader is parked.
    bool park() override;
    void take() override;
    void release() override;
    // What the line brought so far (the ring's count of received bytes and
    // what the device holds), and its quiet gap: three character times.
    int64_t arrived() override;
    uint64_t quiet_gap_ms() const override;

    // For tests: the main thread asked the reader to park; the reader is in
    // its parked wait; bytes the main thread read from the device.
    bool park_asked() const { return park_.load(); }
    bool parked() const { return in_park_.load(); }
    uint64_t taken() const { return taken_; }

    // Bytes a frame may bring beyond the rate before it counts as a flood
    // (the chunks of a pty or a network).
    static constexpr uint64_t kFloodSlack = 512;
    // The longest frame, and kHoldBytes in it: a device unread for a frame
    // at this rate holds what the hold bound allows.
    static constexpr uint64_t kFloodWindowMs = platform::kStreamFrameCapMs;
    static constexpr uint64_t kFloodFloorPerSec = kHoldBytes * 1000 / kFloodWindowMs;
    static constexpr uint64_t kFloodCalmMs = 16;     // the shortest frame

private:
    void run();  // the reader thread
    void arm_timer();
    // Main thread: whether what came since the last mark is a flood; marks now.
    bool flood_since_mark();

    Device* dev_ = nullptr;
    Line* line_ = nullptr;
    std::thread thread_;
    std::mutex read_mu_;                 // held by the side reading the device
    std::vector<uint8_t> buf_;           // under read_mu_
    std::atomic<bool> park_{false};      // written by the main thread only
    std::atomic<bool> in_park_{false};   // written by the reader only
    std::atomic<uint64_t> bound_ms_{1};
    // Main thread: the time and Line::received() when the last wait began
    // (or the last batched one ended).
    uint64_t mark_ms_ = 0;
    uint64_t mark_received_ = 0;
    bool flood_taken_ = false;  // the last take found a flood
    bool flooding_ = false;     // the last judgement was a flood
    uint64_t taken_ = 0;                 // main thread
    int timer_fd_ = -1;
};

}  // namespace serial
