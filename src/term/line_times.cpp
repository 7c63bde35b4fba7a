/*
 * Keeps arrival times in slots that share the line buffer's ring indexes, and turns them into text
 * for display.
 */
#include "term/line_times.h"

#include <cstdio>

#include "platform/clock.h"
#include "term/context.h"

LineTimes& line_times() { return term::context().line_times; }

uint32_t line_time_now() { return static_cast<uint32_t>(platform::millis_of_day()); }

void LineTimes::pass_begin() {
    pass_ms = line_time_now();
    in_pass = true;
}

void lt_reset() { line_times().ms.fill(kNoLineTime); }

void lt_begin_line(int i) { line_times().ms[static_cast<size_t>(i)] = kNoLineTime; }

uint32_t lb_line_time(int v) {
    if (v < 0 || v >= lb_capacity) return kNoLineTime;
    return line_times().ms[static_cast<size_t>((lb_current() + 1 + v) % lb_capacity)];
}

std::string line_time_text(uint32_t ms) {
    if (ms == kNoLineTime) return std::string(12, ' ');
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02u:%02u:%02u.%03u", ms / 3600000 % 24, ms / 60000 % 60, ms / 1000 % 60,
                  ms % 1000);
    return buf;
}
