// When a stream's frame ends before its time: the line has gone quiet.
// While a stream comes in, the terminal takes it up once a frame (up to
// kStreamFrameCapMs, idle.h) and the line's reader wakes nobody, so a frame
// would keep the stream's last bytes off the screen for as long as it has
// left to run: the last line of a command's output, a prompt. The watch
// looks at the count of bytes that have come on the line every look_ms
// (kQuietLookMs, or the line's quiet gap when that is longer); a look that
// finds nothing new since the one before ends the frame, and the tail is
// drawn and shown within one 60 Hz frame of the last byte.
#pragma once

#include <cstdint>

namespace platform {

// The longest a stream may pause and still count as flowing: a few
// character times at the line's speed, but never less than this, the
// interval at which a USB adapter or a pty hands over what came (bytes
// arrive in runs about a millisecond apart at any speed).
inline constexpr uint64_t kQuietFloorMs = 2;
// How often a frame looks at the line. The tail shows look_ms to twice
// that after the last byte, plus the pass and the presentation: 6 ms keeps
// it within one 60 Hz frame (16.7 ms) with a margin.
inline constexpr uint64_t kQuietLookMs = 6;
// A look is a wake-up of the main thread (an ioctl, no pass), which costs
// 15-20 us of CPU time on a shared VM: at 170 a second that is 0.25 s a
// MiB at 115200 bit/s, more than the whole receive path. So only a
// stream's first kQuietWatchBytes are watched (the output of a command, a
// few screens of text: 0.7 s at 115200 bit/s, 8.5 s at 9600); a longer
// stream (a file shown, a log) runs its frames as before, and its end
// shows within one frame (kStreamFrameCapMs at most).
inline constexpr uint64_t kQuietWatchBytes = 8192;

// The quiet gap of a line whose device holds `hold_bytes` for hold_ms at
// its speed (UINT64_MAX: no bound, a line without a speed): three
// character times, at least kQuietFloorMs.
uint64_t quiet_gap_ms(uint64_t hold_ms, uint64_t hold_bytes);
// The interval between looks for a quiet gap.
constexpr uint64_t quiet_look_ms(uint64_t gap_ms) { return gap_ms > kQuietLookMs ? gap_ms : kQuietLookMs; }

class QuietWatch {
public:
    // A stream begins (the first batched wait after a quiet one), with
    // `arrived` bytes come on the line before it.
    void stream(uint64_t arrived) { from_ = arrived; }
    // A frame of the stream begins at now; `arrived`: the bytes that have
    // come so far. False when the frame is not watched: the stream has
    // brought kQuietWatchBytes already.
    bool begin(uint64_t now, uint64_t arrived, uint64_t gap_ms);
    // When the next look is due.
    uint64_t next_look() const { return next_; }
    // A look at now with the count then: true when the line has gone quiet
    // (nothing came since the look before, at least look_ms ago). A look
    // before it is due sees nothing and changes nothing.
    bool look(uint64_t now, uint64_t arrived);

private:
    uint64_t from_ = 0;   // the count when the stream began
    uint64_t last_ = 0;   // the count the last look (or the begin) saw
    uint64_t next_ = 0;   // when the next look is due
    uint64_t every_ = kQuietLookMs;
};

}  // namespace platform
