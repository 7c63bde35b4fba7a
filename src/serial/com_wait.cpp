// Clock waits. Each waits through platform::idle_until, so the
// program sleeps instead of spinning, and a test's virtual clock jumps.
#include "platform/clock.h"
#include "platform/idle.h"
#include "serial/com.h"
#include "serial/line.h"

namespace {

// Ticks passed since start, across one midnight wrap of the tick counter.
uint32_t ticks_since(uint32_t start) {
    uint32_t now = platform::bios_ticks();
    return now >= start ? now - start : now + platform::kTicksPerDay - start;
}

void wait_ticks_passed(uint32_t start, uint32_t target) {
    for (;;) {
        uint32_t passed = ticks_since(start);
        if (passed >= target) return;
        platform::idle_until(serial::deadline_after_ticks(target - passed));
    }
}

}  // namespace

// Until the tick count is past its value at entry plus n: n + 1 ticks
// counted from the tick in progress.
void delay_ticks(int n) {
    if (n < 0) return;
    wait_ticks_passed(platform::bios_ticks(), static_cast<uint32_t>(n) + 1);
}

// n x 18.2065 ticks.
void delay_seconds(int n) {
    if (n <= 0) return;
    uint64_t ticks = static_cast<uint64_t>(n) * 182065 / 10000;
    if (ticks >= platform::kTicksPerDay) ticks = platform::kTicksPerDay - 1;
    wait_ticks_passed(platform::bios_ticks(), static_cast<uint32_t>(ticks));
}
