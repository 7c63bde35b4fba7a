// The engine's waits on the line: one byte within a time, a whole block,
// the purge, the cancel sequence. Times are BIOS ticks turned into the
// line's monotonic milliseconds; the purge's quiet time follows the speed.
#pragma once

#include <cstdint>

#include "xfer/xmodem.h"

namespace xm {

// How a wait on the line ended.
enum class Wait : int8_t {
    Done,       // what was waited for came
    TimedOut,   // it did not come in time
    Cancelled,  // the user cancelled, or the line closed (Link::closed)
};

class Link {
public:
    explicit Link(XmEnv& env) : env_(env) {}

    // Done with *b set, TimedOut, or Cancelled. The cancel test runs before
    // each look at the line. extra_ms lengthens the wait.
    Wait get_byte(int ticks, uint8_t* b, uint64_t extra_ms = 0);
    // How long n bytes take to go out at the live speed: the line accepts a
    // block at once, long before a slow line has sent it.
    uint64_t send_time_ms(int n);
    // Reads and discards until the line has been quiet for xfer_quiet_ms of n
    // bytes (the most the other side may still be sending) at the live
    // speed and the line's slack: Done, Cancelled, or TimedOut when the
    // purge limit passed first (the engine gives up either way).
    Wait purge(int n);
    // Waits until n bytes have arrived (within the block wait) and takes them
    // at once: Done, TimedOut (the receive ring is emptied), or Cancelled.
    Wait get_block(uint8_t* buf, int n);
    // True when nothing arrives within ms (no cancel test: used for a few
    // byte times only).
    bool quiet_for(uint64_t ms);

    // A wait ended because the line had closed with nothing left to read:
    // the transfer ends at once rather than after its time-outs.
    bool closed() const { return closed_; }

    void send_byte(uint8_t b) { env_.line.putc(b); }
    void send(const uint8_t* buf, int len) { env_.line.write(buf, len); }
    // Five CAN, five backspaces.
    void send_cancel();
    void status(const char* text) { env_.status.show_status(text); }
    void hold_rts(bool hold) { hold ? env_.line.rts_off() : env_.line.rts_on(); }

    // Fewer than need bytes wait and the line has closed: none will come
    // (closed() holds from then on).
    bool line_gone(int need = 1);

private:
    XmEnv& env_;
    bool closed_ = false;
};

uint64_t ticks_to_ms(int ticks);

}  // namespace xm
