#include "platform/clock.h"

#include <atomic>
#include <chrono>
#include <ctime>

#include "platform/context.h"

namespace platform {
namespace {

ClockState& st() { return context().clock; }

uint64_t local_ms_of_day() {
    using namespace std::chrono;
    auto now = system_clock::now();
    std::time_t t = system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&t, &local);
    auto ms = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
    return (static_cast<uint64_t>(local.tm_hour) * 3600 + static_cast<uint64_t>(local.tm_min) * 60 +
            static_cast<uint64_t>(local.tm_sec)) * 1000 + static_cast<uint64_t>(ms);
}

// How far the local time may fall behind the monotonic clock before the
// day clock follows it back: smaller steps back (rounding, a slewing
// clock) are not taken, so the tick count never runs backwards except at
// midnight or when the clock is set back.
constexpr uint64_t kBackStepMs = 1000;
// How often the local time is looked at again (a clock set, a change to
// or from summer time).
constexpr uint64_t kLookEveryMs = 1000;

uint64_t real_ms_of_day(ClockState& c) {
    const uint64_t mono = real_millis();
    const uint64_t until = c.day_offset_until.load(std::memory_order_relaxed);
    if (until == 0 || mono >= until) {
        const uint64_t fresh = (local_ms_of_day() + kMsPerDay - mono % kMsPerDay) % kMsPerDay;
        const uint64_t cur = c.day_offset.load(std::memory_order_relaxed);
        // The step from the offset in use to the fresh one, forward 0..day-1.
        const uint64_t ahead = (fresh + kMsPerDay - cur) % kMsPerDay;
        const bool back = ahead > kMsPerDay / 2;
        if (until == 0 || !back || kMsPerDay - ahead > kBackStepMs)
            c.day_offset.store(fresh, std::memory_order_relaxed);
        c.day_offset_until.store(mono + kLookEveryMs, std::memory_order_relaxed);
    }
    return (mono + c.day_offset.load(std::memory_order_relaxed)) % kMsPerDay;
}

}  // namespace

uint64_t real_millis() {
    using namespace std::chrono;
    return static_cast<uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

uint64_t millis() { return st().is_virtual ? st().virtual_ms.load() : real_millis(); }

uint64_t coarse_millis() {
    if (st().is_virtual) return st().virtual_ms.load();
    timespec t{};
    if (clock_gettime(CLOCK_MONOTONIC_COARSE, &t) != 0) return real_millis();
    return static_cast<uint64_t>(t.tv_sec) * 1000 + static_cast<uint64_t>(t.tv_nsec) / 1000000;
}

uint64_t millis_of_day() {
    ClockState& c = st();
    if (c.is_virtual) return (c.virtual_day_base + c.virtual_ms) % kMsPerDay;
    return real_ms_of_day(c);
}

uint32_t bios_ticks() { return ticks_from_ms_of_day(millis_of_day()); }

void clock_use_virtual(uint64_t start_of_day_ms) {
    ClockState& c = st();
    c.virtual_ms = 0;
    c.virtual_day_base = start_of_day_ms % kMsPerDay;
    c.is_virtual = true;
}

void clock_use_real() { st().is_virtual = false; }
bool clock_is_virtual() { return st().is_virtual; }
void clock_advance(uint64_t ms) { st().virtual_ms += ms; }

}  // namespace platform
