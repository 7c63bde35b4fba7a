// The one waiting primitive. Every loop that waits for time, a key, a mouse
// event or a received byte calls idle_until; nothing busy-waits.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>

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

// The terminal's own wait (the main loop between passes). With receiving
// (the passes before it took received bytes) it also ends by itself one
// frame later, and until then received bytes do not wake it: a stream is
// taken up at the frame rate, at most one wake-up a frame, instead of at
// every run the line delivers. The first bytes after a quiet frame wake it
// at once. Every other wait (transfers, scripts, dialogs) is woken at once.
void idle_until_batched(uint64_t deadline_ms, bool receiving);
// Thread-safe, for the line reader after storing received bytes: wake(),
// unless the main thread is in a batched wait that ends by itself soon.
void wake_received();
// Thread-safe: while the main thread is in such a wait, the monotonic time
// until which the reader may leave further bytes in the device (just after
// the wait ends: the next batched wait takes them up); 0 when they are
// wanted at once.
uint64_t received_hold_until();

// Virtual mode (tests): idle_until calls the hook instead of sleeping. The
// hook delivers whatever a test scheduled up to the deadline and advances the
// virtual clock (at most to the deadline). Without a hook the clock jumps to
// the deadline; a wait for ever with no hook aborts the test with a message.
using IdleHook = std::function<void(uint64_t deadline_ms)>;
void set_idle_hook(IdleHook hook);

// What idle_until keeps: the test hook, the count of waits, the last
// presentation, and the pipe other threads wake the main thread through
// (opened with the context, closed with it).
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
};

// Number of idle_until calls so far (tests use it to prove a loop waits).
uint64_t idle_count();

}  // namespace platform

#include "platform/clock.h"

inline void platform::idle_for(uint64_t ms) { idle_until(millis() + ms); }
