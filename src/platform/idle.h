// The one waiting primitive. Every loop that waits for time, a key, a mouse
// event or a received byte calls idle_until; nothing busy-waits.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>

#include "platform/stream_quiet.h"

namespace platform {

inline constexpr uint64_t kForever = UINT64_MAX;

// Blocks until an input event, a wake() from another thread, a terminal
// resize, or the monotonic deadline (millis()). Presents the screen first.
// May return early; callers re-check their condition and loop.
void idle_until(uint64_t deadline_ms);
inline void idle_for(uint64_t ms);
// The same wait for a loop that looks at the queued keys itself (a write
// waiting for the transmitter): keys already queued do not end it, only
// new input, a wake(), a resize or the deadline do, so it never spins.
void idle_until_input(uint64_t deadline_ms);

// Thread-safe: makes a current or the next idle_until return at once.
void wake();
// wake() from a signal handler (async-signal-safe; nothing without a context).
void wake_from_signal();

// The terminal's own wait (the main loop between passes). With batch_ms > 0
// (the passes before it took received bytes) it also ends by itself
// batch_ms later, and until then received bytes do not wake it: a stream is
// taken up once a frame instead of at every run the line delivers. A parked
// reader (below) is parked for it and the device read when it ends. With
// batch_ms 0 (a quiet frame) the first bytes wake it at once, as they wake
// every other wait (transfers, scripts, dialogs).
void idle_until_batched(uint64_t deadline_ms, uint64_t batch_ms);
// The batch_ms of the terminal's last wait (0 when it was not batched). A
// wait inside the pass after it, for the rest of a sequence that the
// frame's end cut, is then the next frame of the same stream.
uint64_t last_stream_batch_ms();
// idle_until_input as a batched wait of batch_ms (idle_until_input itself
// when batch_ms is 0): the reader stays parked and the device is read when
// it ends.
void idle_until_input_batched(uint64_t deadline_ms, uint64_t batch_ms);
// Thread-safe, for the line reader after storing received bytes: wake(),
// unless the main thread is in a batched wait that ends by itself soon.
void wake_received();

// The frame of a sustained stream: the batch_ms of the terminal's wait.
// kStreamFrameFirstMs when a stream starts (the first bytes after a quiet
// frame have woken the loop at once), doubled for every frame the stream
// goes on, up to kStreamFrameCapMs; a quiet frame or a key or mouse event
// starts again at the first. frame_ms is the frame the last wait used.
inline constexpr uint64_t kStreamFrameFirstMs = 16;
inline constexpr uint64_t kStreamFrameCapMs = 125;
uint64_t next_stream_frame_ms(uint64_t frame_ms, bool received, bool input);
// The frame of the terminal's next wait after passes that took received
// bytes (received) or not: 0 (a quiet frame, not batched) when nothing came
// or the last wait ended because the line went quiet (went_quiet: the
// stream has paused, and its next bytes show at once), else the next frame
// of the stream.
uint64_t stream_frame_after(uint64_t frame_ms, bool received, bool input, bool went_quiet);
// The terminal's last batched wait ended early because the line went
// quiet (stream_quiet.h); false after any other wait.
bool last_wait_went_quiet();
// The batch_ms of a stream's wait on a line whose device may hold received
// bytes for hold_ms (the time 2 KiB take at its speed; UINT64_MAX: no
// bound): the frame, but at most three quarters of hold_ms (and at least
// 1 ms), so the device is read well within the bound whatever the frame.
uint64_t stream_batch_ms(uint64_t frame_ms, uint64_t hold_ms);

// A line reader that parks while the terminal takes a stream up once a
// frame, so that the whole process wakes once a frame; main thread only.
// The serial layer installs one while a line with a reader thread is open.
class ParkedReader {
public:
    virtual ~ParkedReader() = default;
    // A batched wait begins: the reader stops reading the device. False
    // when it goes on reading (a flood comes in, which it hands over
    // faster than frames could): the wait then lasts one presentation
    // interval at most, so the end of the flood shows at once.
    virtual bool park() = 0;
    // That wait has ended: the main thread reads what the device holds.
    virtual void take() = 0;
    // Any other wait begins: the reader reads (and wakes) at once again.
    virtual void release() = 0;
    // The bytes that have come on the line so far: what the reader handed
    // over and what the device holds unread, as far as it can tell without
    // reading; -1 when it cannot tell (a batched wait then runs its frame).
    virtual int64_t arrived() { return -1; }
    // The line's quiet gap (stream_quiet.h): a pause longer than this ends
    // a stream's frame.
    virtual uint64_t quiet_gap_ms() const { return kQuietFloorMs; }
};
void set_parked_reader(ParkedReader* reader);  // null: none

// Virtual mode (tests): idle_until calls the hook instead of sleeping. The
// hook delivers whatever a test scheduled up to the deadline and advances the
// virtual clock (at most to the deadline). Without a hook the clock jumps to
// the deadline; a wait for ever with no hook aborts the test with a message.
using IdleHook = std::function<void(uint64_t deadline_ms)>;
void set_idle_hook(IdleHook hook);

// What idle_until keeps: the test hook, the count of waits, the last
// presentation, the pipe other threads wake the main thread through (opened
// with the context, closed with it) and the line's parked reader.
struct IdleState {
    IdleState();
    ~IdleState();
    IdleState(const IdleState&) = delete;
    IdleState& operator=(const IdleState&) = delete;
    IdleHook hook;
    std::atomic<uint64_t> count{0};
    uint64_t last_present = 0;
    int wake_pipe[2] = {-1, -1};
    // A wake is in the pipe and not yet taken: later wakes write nothing,
    // so a burst of received runs costs the main thread one wake-up.
    std::atomic<bool> wake_pending{false};
    // A batched wait runs and looks at the ring by itself at batch_until.
    std::atomic<bool> batching{false};
    std::atomic<uint64_t> batch_until{0};
    uint64_t last_stream_batch = 0;  // batch_ms of the last wait (0: not batched)
    QuietWatch quiet;                // the looks of a batched wait at the line
    bool went_quiet = false;         // the last wait ended because the line went quiet
    bool quiet_in_pass = false;      // so did a wait for the rest of a sequence in this pass
    ParkedReader* parked_reader = nullptr;  // main thread only
};

// Number of idle_until calls so far (tests use it to prove a loop waits).
uint64_t idle_count();

}  // namespace platform

#include "platform/clock.h"

inline void platform::idle_for(uint64_t ms) { idle_until(millis() + ms); }
