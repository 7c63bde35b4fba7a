// The tick clock, the millisecond clock and the virtual clock used by tests.
#pragma once

#include <atomic>
#include <cstdint>

namespace platform {

// BIOS timer: ticks since local midnight, 1573040 a day (about 18.2065 a second).
inline constexpr uint32_t kTicksPerDay = 1573040;
inline constexpr uint64_t kMsPerDay = 86400000;

// Ticks since local midnight.
uint32_t bios_ticks();
// Monotonic milliseconds (never wraps, never goes back).
uint64_t millis();
// The real monotonic clock in milliseconds, whatever clock millis() runs
// on: for other threads and for the network, which a test's virtual clock
// does not move.
uint64_t real_millis();
// millis() at the resolution of the kernel's clock tick (a few ms), read
// at a fraction of its cost: for a budget looked at every time a host
// asks for something, which it may do a million times a second. Virtual
// in tests, as millis() is.
uint64_t coarse_millis();
// Milliseconds since local midnight (0..86399999), the source of bios_ticks.
uint64_t millis_of_day();

// Converts between the two clocks.
constexpr uint32_t ticks_from_ms_of_day(uint64_t ms) {
    return static_cast<uint32_t>(ms % kMsPerDay * kTicksPerDay / kMsPerDay);
}
constexpr uint64_t ms_from_ticks(uint64_t ticks) { return ticks * kMsPerDay / kTicksPerDay; }

// Which clock runs; the virtual one's time. The line reader thread reads it.
// The real time of day is the monotonic clock plus day_offset, which is
// taken from the local time at most once a second (until_ms), so reading
// the tick clock costs one monotonic clock read, not a local-time
// conversion.
struct ClockState {
    std::atomic<bool> is_virtual{false};
    std::atomic<uint64_t> virtual_ms{0};       // monotonic virtual time
    std::atomic<uint64_t> virtual_day_base{0}; // ms of day at virtual time 0
    std::atomic<uint64_t> day_offset{0};       // ms of day at monotonic time 0, mod a day
    std::atomic<uint64_t> day_offset_until{0}; // monotonic ms of the next look (0: none yet)
};

// Virtual clock: time moves only through clock_advance (called by idle_until in
// virtual mode). start_of_day_ms places the clock within the day so tests can
// cross midnight.
void clock_use_virtual(uint64_t start_of_day_ms = 12 * 3600 * 1000ULL);
void clock_use_real();
bool clock_is_virtual();
void clock_advance(uint64_t ms);

}  // namespace platform
