/*
 * Collects characters into a fixed ring of lines, each call working on the line at current. A
 * carriage return or a full line makes new_line step to the next slot, which overwrites the oldest
 * line and clears its time. The ring is allocated on first use, and lb_line_text turns view
 * indexes into ring indexes.
 */
#include "term/linebuf.h"

#include <memory>

#include "term/context.h"
#include "term/line_times.h"
#include "term/printer_echo.h"

namespace {

inline LineBuffer& lb() { return term::context().linebuf; }

void new_line(LineBuffer& b) {
    b.current = (b.current + 1) % lb_capacity;
    b.lines[b.current].length = 0;
    b.lines[b.current].text[0] = 0;
    lt_begin_line(b.current);
    if (b.used < lb_capacity) ++b.used;
    prn_echo_char('\r');
    prn_echo_char('\n');
}

}  // namespace

void lb_init() {
    LineBuffer& b = lb();
    b.lines = std::make_unique<lb_line[]>(lb_capacity);
    for (int i = 0; i < lb_capacity; ++i) {
        b.lines[i].length = 0;
        b.lines[i].text[0] = 0;
    }
    b.current = 0;
    b.used = lb_capacity;
    lt_reset();
}

void lb_addc(uint8_t c) {
    LineBuffer& b = lb();
    if (!b.lines) lb_init();
    lb_line& line = b.lines[b.current];
    if (c == 13) {
        new_line(b);
    } else if (c == 8) {
        // Backspace stops at the start of the line; it never goes back into the one before.
        if (line.length > 0) --line.length;
    } else if (c >= 32) {
        if (line.length == 0) lt_stamp(line_times(), b.current);
        line.text[line.length] = static_cast<char>(c);
        ++line.length;
        prn_echo_char(c);
        if (line.length >= kLbWidth) new_line(b);
    }
}

void lb_add_text(const uint8_t* p, int n) {
    LineBuffer& b = lb();
    if (!b.lines) lb_init();
    // With printer echo on, each byte goes through lb_addc so that it is echoed; the loop below
    // echoes no characters.
    if (prn_echo_enabled()) {
        for (int i = 0; i < n; ++i) lb_addc(p[i]);
        return;
    }
    lb_line* line = &b.lines[b.current];
    int length = line->length;  // kept in a local: the text stores may alias it
    LineTimes& times = line_times();
    for (int i = 0; i < n; ++i) {
        const uint8_t c = p[i];
        if (c < 32) continue;
        if (length == 0) lt_stamp(times, b.current);
        line->text[length++] = static_cast<char>(c);
        if (length >= kLbWidth) {
            // The local length must be stored before new_line moves current, or the finished line
            // would keep its old length.
            line->length = static_cast<int16_t>(length);
            new_line(b);
            line = &b.lines[b.current];
            length = 0;
        }
    }
    line->length = static_cast<int16_t>(length);
}

const char* lb_line_text(int v, int* length) {
    LineBuffer& b = lb();
    if (!b.lines) lb_init();
    if (v < 0 || v >= lb_capacity) {
        if (length) *length = 0;
        return "";
    }
    lb_line& line = b.lines[(b.current + 1 + v) % lb_capacity];
    // A full line has length 80, so the NUL lands in text[80], inside the 82-byte array. The
    // pointer returned is into the ring, so the text changes once that slot is reused.
    line.text[line.length] = 0;
    if (length) *length = line.length;
    return line.text;
}

int lb_current() {
    return lb().current;
}
int lb_used() {
    return lb().used;
}
