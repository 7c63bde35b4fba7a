/*
 * Turns a byte count and a speed code into a silence time, rounding up: 133 bytes at code 96 take
 * 139 ms, 189 with the margin.
 */
#include "xfer/xfer_quiet.h"

#include <algorithm>

#include "platform/clock.h"

uint64_t xfer_quiet_ms(int n, int baud_code, uint64_t slack_ms) {
    if (baud_code <= 0) baud_code = 1;
    const auto code = static_cast<uint64_t>(baud_code);
    // A character is 10 bits: 100 / code ms each.
    const uint64_t rest = (static_cast<uint64_t>(std::max(n, 0)) * 100 + code - 1) / code;
    const uint64_t least = (kQuietChars * 100 + code - 1) / code;
    const uint64_t most = platform::ms_from_ticks(kQuietTicks);
    // With n = 0 and no slack at code 3, the 134 ms floor beats the 50 ms margin.
    return std::min(most, std::max(least, rest + kQuietMarginMs + slack_ms));
}
