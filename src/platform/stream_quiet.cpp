/*
 * Compares the line's byte count between timed looks to tell when a stream pauses; begin sets the
 * baseline that look needs.
 */
#include "platform/stream_quiet.h"

namespace platform {

uint64_t quiet_gap_ms(uint64_t hold_ms, uint64_t hold_bytes) {
    // UINT64_MAX would overflow the product below, and zero bytes would divide by zero.
    if (hold_ms == UINT64_MAX || hold_bytes == 0) return kQuietFloorMs;
    // Three character times, rounded up to whole milliseconds.
    const uint64_t gap = (3 * hold_ms + hold_bytes - 1) / hold_bytes;
    return gap > kQuietFloorMs ? gap : kQuietFloorMs;
}

bool QuietWatch::begin(uint64_t now, uint64_t arrived, uint64_t gap_ms) {
    every_ = quiet_look_ms(gap_ms);
    last_ = arrived;
    next_ = now + every_;
    return arrived - from_ < kQuietWatchBytes;
}

bool QuietWatch::look(uint64_t now, uint64_t arrived) {
    if (now < next_) return false;
    // next_ stays as it is, so later looks also report quiet until bytes come.
    if (arrived == last_) return true;
    last_ = arrived;
    next_ = now + every_;
    return false;
}

}  // namespace platform
