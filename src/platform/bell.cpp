/*
 * Rings the console's bell, once or three times with 120 ms between rings.
 */
#include "platform/bell.h"

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/idle.h"

namespace {

// A terminal merges bells rung closer together than this.
constexpr int kChirps = 3;
constexpr uint64_t kChirpGapMs = 120;

}  // namespace

void beep() { platform::console().bell(); }

void alert_chirps() {
    for (int i = 0; i < kChirps; ++i) {
        if (i > 0) {
            // The clock is read again after each idle_until, so an early return does not shorten
            // the gap.
            uint64_t until = platform::millis() + kChirpGapMs;
            while (platform::millis() < until) platform::idle_until(until);
        }
        platform::console().bell();
    }
}
