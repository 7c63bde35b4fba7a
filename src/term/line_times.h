// When each line of the line buffer arrived: a small record beside the
// ring (one slot per ring line, the same index), the time its first
// character came, as milliseconds of the day (the monotonic clock placed in
// the day, as the tick clock is). Kept apart from the lines themselves so
// the ring's storage can change without it.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "term/linebuf.h"

inline constexpr uint32_t kNoLineTime = UINT32_MAX;

struct LineTimes {
    LineTimes() { ms.fill(kNoLineTime); }
    std::array<uint32_t, lb_capacity> ms;
    // Always on in the program; the benchmark turns it off to measure the
    // receive path without it beside the path with it.
    bool recording = true;
    // A receive pass reads the clock once: the lines it begins get its time.
    bool in_pass = false;
    uint32_t pass_ms = 0;
    void pass_begin();
    void pass_end() { in_pass = false; }
};

// The ring's calls: every slot without a time; a new line at ring index i;
// the first character of the line at i (its time is now, once).
void lt_reset();
void lt_begin_line(int i);
inline void lt_stamp(LineTimes& t, int i);
// The time of view line v (as lb_line_text numbers them), kNoLineTime when
// it has none (no character came on it).
uint32_t lb_line_time(int v);
// "12:00:01.234"; blanks for kNoLineTime.
std::string line_time_text(uint32_t ms_of_day);

LineTimes& line_times();
uint32_t line_time_now();

inline void lt_stamp(LineTimes& t, int i) {
    uint32_t& slot = t.ms[static_cast<size_t>(i)];
    if (slot == kNoLineTime && t.recording) slot = t.in_pass ? t.pass_ms : line_time_now();
}
