#include "platform/clock.h"

#include <atomic>
#include <chrono>
#include <ctime>

#include "platform/context.h"

namespace platform {
namespace {

ClockState& st() { return context().clock; }

uint64_t real_monotonic_ms() {
    using namespace std::chrono;
    return static_cast<uint64_t>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

uint64_t real_ms_of_day() {
    using namespace std::chrono;
    auto now = system_clock::now();
    std::time_t t = system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&t, &local);
    auto ms = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
    return (static_cast<uint64_t>(local.tm_hour) * 3600 + static_cast<uint64_t>(local.tm_min) * 60 +
            static_cast<uint64_t>(local.tm_sec)) * 1000 + static_cast<uint64_t>(ms);
}

}  // namespace

uint64_t millis() { return st().is_virtual ? st().virtual_ms.load() : real_monotonic_ms(); }

uint64_t millis_of_day() {
    ClockState& c = st();
    if (c.is_virtual) return (c.virtual_day_base + c.virtual_ms) % kMsPerDay;
    return real_ms_of_day();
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
