// How long the engines wait for silence before they take it that the other
// side has stopped sending: one rule for every purge and every read of the
// rest of a damaged packet.
#pragma once

#include <cstdint>

inline constexpr uint64_t kQuietMarginMs = 50;
inline constexpr int kQuietChars = 4;
inline constexpr int kQuietTicks = 45;  // the longest quiet time (about 2.5 s)

// The time n bytes take at the speed code (baud / 100; what the other side
// may still have to send) plus kQuietMarginMs and the line's slack (how
// long it may hold bytes back), never less than kQuietChars character times
// and never more than kQuietTicks BIOS ticks.
uint64_t xfer_quiet_ms(int n, int baud_code, uint64_t slack_ms = 0);
