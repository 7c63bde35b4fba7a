// What every engine line of the tests keeps, whatever carries its bytes:
// the received bytes not yet read, a model of the transmitter's queue, the
// modem lines (carrier always up, RTS changes counted), what the engine
// handed back, a hook that sees every write, and a trace of the traffic.
// A line says where received bytes come from (take_in), how written ones
// leave (transmit), how it waits and what its clock reads.
//
// With KT_TRACE naming a file, every read and write is appended to it, a
// line each: microseconds on the line's clock, "<" or ">", the bytes
// (controls as <hh>).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

#include "xfer/xfer_env.h"

namespace rig {

class LineBase : public XferLine {
public:
    LineBase();
    ~LineBase() override;
    LineBase(const LineBase&) = delete;
    LineBase& operator=(const LineBase&) = delete;

    // What the engine is told.
    int baud = 1152;     // the live speed, in hundreds
    uint64_t slack = 0;  // how long the line may hold bytes back (a connection)
    bool is_reliable = false;  // reliable end to end (a connection): Kermit may stream
    // What is written takes its time on the line at baud, ten bits a byte;
    // tx_pending() counts what the modelled transmitter still holds.
    bool paced = false;
    // With paced: the queue is one the engine cannot count (a pty, a
    // socket, a USB adapter), so tx_pending() says 0.
    bool hidden_queue = false;

    // What the engine did.
    int rts_offs = 0, rts_ons = 0;
    bool rts_low = false;
    std::string handed_back;  // what it gave back to the terminal
    // Called with the bytes of each write once the line has taken them.
    std::function<void(const std::string&)> on_write;

    int rx_count() override;
    int getc() override;
    int read(uint8_t* buf, int max) override;
    int putc(uint8_t b) override { return write(&b, 1) == 1 ? 0 : -2; }
    int write(const uint8_t* buf, int len) override;
    int tx_pending() override;
    void flush_rx() override;
    int carrier() override { return 1; }
    void rts_off() override;
    void rts_on() override;
    int xoff_held() override { return 0; }
    void xoff_clear() override {}
    int baud_code() override { return baud; }
    uint64_t slack_ms() override { return slack; }
    bool reliable() override { return is_reliable; }
    uint64_t now_ms() override { return now_us() / 1000; }
    void hand_back(const uint8_t* bytes, int n) override;

    // How long (µs) the modelled transmitter still needs for what has been
    // written (0 unless paced).
    uint64_t tx_left_us();

protected:
    // The line's clock.
    virtual uint64_t now_us() = 0;
    // Brings in what has arrived (through take), room bytes at the most.
    virtual void take_in(size_t room) = 0;
    // Puts bytes on the line: how many went, or -2.
    virtual int transmit(const uint8_t* buf, int len) = 0;

    // Adds received bytes behind those not yet read.
    void take(const uint8_t* bytes, size_t n) {
        drop_read();
        rx_.append(reinterpret_cast<const char*>(bytes), n);
        fresh_ += n;
    }
    void take(uint8_t b) {
        drop_read();
        rx_.push_back(static_cast<char>(b));
        ++fresh_;
    }
    // What take_in may still bring in.
    size_t room() const { return rx_limit - unread(); }
    size_t unread() const { return rx_.size() - rx_pos_; }
    // Bytes taken in since the engine last looked (counted, read or
    // flushed): what ends a wait at once.
    size_t fresh() const { return fresh_; }
    // Brings in what has arrived, as far as there is room.
    void pull() {
        if (incoming) take_in(room());
    }
    size_t rx_limit = SIZE_MAX;  // received bytes held at the most
    bool incoming = true;        // take_in may have something (a line that knows says when not)

private:
    static constexpr size_t kKeepRead = 64 * 1024;  // read bytes kept before compacting
    void drop_read() {
        if (rx_pos_ == rx_.size()) {
            rx_.clear();
            rx_pos_ = 0;
        } else if (rx_pos_ >= kKeepRead) {
            rx_.erase(0, rx_pos_);
            rx_pos_ = 0;
        }
    }
    void trace(const char* dir, const uint8_t* buf, int n) {
        if (trace_ && n > 0) trace_bytes(dir, buf, n);
    }
    void trace_bytes(const char* dir, const uint8_t* buf, int n);
    std::string rx_;     // received bytes; those before rx_pos_ are read
    size_t rx_pos_ = 0;
    size_t fresh_ = 0;
    uint64_t tx_busy_until_us_ = 0;  // when the modelled transmitter is idle
    FILE* trace_ = nullptr;
};

}  // namespace rig
