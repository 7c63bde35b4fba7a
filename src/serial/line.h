// The line driver: the receive ring with its flow control (XON/XOFF and
// RTS/CTS in both directions) and the transmit waits, over one Device.
//
// Shared with the receive side (reader thread, or whoever calls receive()):
// rx_head (receive side only), rx_tail (program only), peer_xoff (set by the
// receive side, cleared by the program through xoff_clear), xoff_sent and
// rts_dropped (set by the receive side, cleared by the release rule). Device
// writes and modem-control changes go through tx_mu, so an XOFF from the
// receive side may go out between two bytes the program sends.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "serial/device.h"
#include "serial/ring.h"

namespace serial {

class Line {
public:
    // Program side, while no receive side runs: takes a device and the
    // flow-control settings; the ring holds 4096 bytes with flow control,
    // 65536 without (kept until the next attach).
    void attach(Device* dev, bool rts_cts, bool xon_xoff, int tx_timeout);
    void detach();  // forgets the device and empties the ring
    // Program side, attached: new flow-control settings for the same device;
    // the ring and a stopped peer stay as they are, queued replies go.
    void reconfigure(bool rts_cts, bool xon_xoff, int tx_timeout);
    Device* device() const { return dev_; }
    bool rts_cts() const { return rts_cts_.load(); }
    bool xon_xoff() const { return xon_xoff_.load(); }

    // The receive algorithm, for a run of bytes as one FIFO drain: each byte
    // updates peer_xoff and is stored; above the high-water mark the peer
    // is stopped (one XOFF, RTS dropped).
    void receive(const uint8_t* p, size_t n);

    // Program side.
    int rx_count() const { return ring_.count(); }
    // Receive side: bytes the ring can take now.
    int rx_room() const { return ring_.size() - 1 - ring_.count(); }
    int getc();
    int read(uint8_t* buf, int max);
    void flush_rx() { ring_.flush(); }
    int putc(uint8_t b);
    int write(const uint8_t* buf, int len);
    int puts(const char* text);
    bool xoff_held() const { return peer_xoff_.load(); }
    void xoff_clear() { peer_xoff_.store(false); }
    void set_tx_timeout(int s) { tx_timeout_ = s; }
    int tx_timeout() const { return tx_timeout_; }
    void timer_start();
    bool timer_expired() const;

    // Replies of the terminal interpreters (status and cursor reports,
    // identification, answer-back, key sequences) wait here for the
    // transmitter instead of holding the program: reply() queues a text
    // whole, or drops it whole when the queue has no room (a host that asks
    // and never reads), and sends what the transmitter takes at once;
    // drain_replies() sends more, never waiting. Writes send the queue first,
    // so the order on the line is the order of the calls.
    // What the queue cannot see (a socket's buffers, a far end's window) is
    // bounded by a budget: kReplyRoom bytes at once, kReplyRefillPerSec more
    // each second; a reply beyond it is dropped. Real programs ask a few
    // reports at a time; a flood of requests gets no more than this.
    static constexpr size_t kReplyRoom = 4096;
    static constexpr size_t kReplyRefillPerSec = 1024;
    bool reply(const char* text);  // true when queued
    void drain_replies();
    size_t replies_waiting() const { return replies_.size(); }
    uint64_t replies_dropped() const { return replies_dropped_; }
    // A write has failed for good since attach (EPIPE, EIO, a closed
    // connection): what is written is lost.
    bool gone();

    // Modem control through the device, serialised with device writes.
    void set_rts(bool on);
    void set_dtr(bool on);
    void set_break(bool on);

    // Receive side: the ring is full and reading has stopped; the program
    // kicks the device once half the ring is free again.
    void set_rx_blocked(bool on) { rx_blocked_.store(on); }

    // Bytes received since attach (stored or dropped); either side may ask.
    uint64_t received() const { return received_.load(std::memory_order_relaxed); }

    // For tests and the benchmark.
    bool xoff_sent() const { return xoff_sent_.load(); }
    bool rts_dropped() const { return rts_dropped_.load(); }
    uint64_t dropped() const { return ring_.dropped(); }

private:
    void release();                     // program side: fewer than 1024 waiting
    void unblock_receive();             // program side: room made
    void release_from_receive_side();   // closes the race with release()
    int wait_peer_xon();                // 0, or -2 on time-out or a give-up key
    int wait_cts();                     // 0, or -2 on time-out or a give-up key
    // Sends n bytes, waiting for flow control and the transmitter; a wait for
    // the transmitter ends at *deadline (set at the first one, 0 = none yet).
    // n, or -2 on the time-out or a give-up key.
    int send(const uint8_t* p, int n, bool flow_exempt, uint64_t* deadline);
    int send_replies(uint64_t* deadline);  // the queue first: 0 or -2
    int device_write(const uint8_t* p, int n);  // under tx_mu; notes a line gone
    int wait_transmitter(uint64_t* deadline);   // 0 to try again, or -2
    void wait_timer_tick() const;

    RxRing ring_;
    Device* dev_ = nullptr;
    std::recursive_mutex tx_mu_;
    std::atomic<bool> peer_xoff_{false};
    std::atomic<bool> xoff_sent_{false};
    std::atomic<bool> rts_dropped_{false};
    std::atomic<bool> rts_cts_{false};
    std::atomic<bool> xon_xoff_{false};
    std::atomic<bool> rx_blocked_{false};
    std::atomic<uint64_t> received_{0};  // written by the receive side only
    int tx_timeout_ = 3;
    uint32_t timer_mark_ = 0;  // tick count at the start of the wait
    std::string replies_;      // at most kReplyRoom bytes, program side only
    uint64_t replies_dropped_ = 0;
    double reply_budget_ = kReplyRoom;  // bytes of replies that may still go
    uint64_t reply_budget_ms_ = 0;      // when the budget was last refilled
    bool gone_ = false;
};

// Seconds since midnight from the tick clock (ticks x 10 / 182).
uint32_t com_seconds_now();
// Monotonic deadline at which the tick count will have advanced by n ticks.
uint64_t deadline_after_ticks(uint32_t n);

}  // namespace serial
