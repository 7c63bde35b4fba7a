#include "term/scr.h"

#include <algorithm>
#include <cstring>

#include "platform/bell.h"
#include "platform/screen.h"
#include "serial/com.h"

namespace {

using platform::Cell;
using platform::kCols;

constexpr int kLastCol = kCols - 1;

struct ScrState {
    uint8_t attr = 0x07;
    uint8_t default_attr = 0x07;
    int top = 1, bottom = 24;          // scroll region
    int first_row = 1, last_row = 24;  // terminal area
    int underline_color = 4;
    bool mono = false;
};

ScrState& st() {
    static ScrState s;
    return s;
}

platform::Screen& scr() { return platform::screen(); }

// The cursor lives in the screen (the BIOS cursor); anything else that moved
// it off the screen is pulled back into the terminal area before a write.
inline void cursor(int& r, int& c) {
    const auto& s = scr();
    r = s.cursor_row;
    c = s.cursor_col;
    if (r < 0 || r >= s.rows) r = std::clamp(r, st().first_row, st().last_row);
    c = std::clamp(c, 0, kLastCol);
}

inline void move_to(int r, int c) { scr().set_cursor(r, c); }

void blank(int r, int c0, int c1, uint8_t attr) {
    auto& s = scr();
    if (r < 0 || r >= s.rows) return;
    c0 = std::max(c0, 0);
    c1 = std::min(c1, kLastCol);
    if (c0 > c1) return;
    std::fill(s.cells[r].begin() + c0, s.cells[r].begin() + c1 + 1, Cell{' ', attr});
    s.row_dirty[r] = true;
}

bool rows_ok(int a, int b) { return a >= 0 && b < scr().rows && a <= b; }

// Scrolls rows a..b up (the bottom row blanked) or down (the top row blanked).
void scroll_rows(int a, int b, bool up, uint8_t fill) {
    if (!rows_ok(a, b)) return;
    auto& s = scr();
    const size_t bytes = static_cast<size_t>(b - a) * sizeof(s.cells[0]);
    if (up) {
        if (bytes) std::memmove(&s.cells[a], &s.cells[a + 1], bytes);
        s.cells[b].fill(Cell{' ', fill});
    } else {
        if (bytes) std::memmove(&s.cells[a + 1], &s.cells[a], bytes);
        s.cells[a].fill(Cell{' ', fill});
    }
    for (int r = a; r <= b; ++r) s.row_dirty[r] = true;
}

// Line feed from row r: scroll at the region's bottom, else down one unless
// that leaves the terminal area.
inline int line_feed_row(int r) {
    auto& t = st();
    if (r == t.bottom) {
        scroll_rows(t.top, t.bottom, true, t.attr);
        return r;
    }
    return r + 1 > t.last_row ? r : r + 1;
}

inline void write_cell(int r, int c, uint8_t ch) {
    auto& s = scr();
    s.cells[r][c] = Cell{ch, st().attr};
    s.row_dirty[r] = true;
}

// Writes a printable character at the cursor and advances, wrapping as soon
// as column 79 is written.
inline void put_printable(uint8_t ch) {
    int r, c;
    cursor(r, c);
    write_cell(r, c, ch);
    if (c < kLastCol) {
        move_to(r, c + 1);
    } else {
        move_to(line_feed_row(r), 0);
    }
}

}  // namespace

void scr_init() {
    auto& t = st();
    t.attr = scr().at(23, 0).attr;
    t.default_attr = t.attr;
    t.top = t.first_row = 1;
    t.bottom = t.last_row = 24;
    t.underline_color = 4;
}

void scr_putc(uint8_t ch) {
    if (ch >= 14) {
        put_printable(ch);
        return;
    }
    int r, c;
    switch (ch) {
        case 7:
            beep();
            return;
        case 8:
            cursor(r, c);
            if (c > 0) {
                move_to(r, c - 1);
            } else if (r != st().first_row && r > 0) {
                move_to(r - 1, kLastCol);
            }
            return;
        case 10:
            cursor(r, c);
            move_to(line_feed_row(r), c);
            return;
        case 13:
            cursor(r, c);
            move_to(r, 0);
            return;
        default:
            put_printable(ch);
            return;
    }
}

void scr_puts(const char* text) {
    if (!text) return;
    for (; *text; ++text) put_printable(static_cast<uint8_t>(*text));
}

void scr_put_raw(uint8_t ch) {
    int r, c;
    cursor(r, c);
    write_cell(r, c, ch);
}

void scr_put_text(const char* text) {
    if (!text) return;
    for (; *text; ++text) scr_putc(static_cast<uint8_t>(*text));
}

void scr_set_cursor(int row, int col) { move_to(row, col); }

void scr_get_cursor(int* row, int* col) {
    if (row) *row = scr().cursor_row;
    if (col) *col = scr().cursor_col;
}

void scr_set_region(int top, int bottom) {
    st().top = top;
    st().bottom = bottom;
}

void scr_get_region(int* top, int* bottom) {
    if (top) *top = st().top;
    if (bottom) *bottom = st().bottom;
}

void scr_set_area(int first_row, int last_row) {
    st().first_row = first_row;
    st().last_row = last_row;
}

void scr_get_area(int* first_row, int* last_row) {
    if (first_row) *first_row = st().first_row;
    if (last_row) *last_row = st().last_row;
}

void scr_scroll_up() { scroll_rows(st().top, st().bottom, true, st().attr); }
void scr_scroll_down() { scroll_rows(st().top, st().bottom, false, st().attr); }

void scr_clear_area() {
    for (int r = st().first_row; r <= st().last_row; ++r) blank(r, 0, kLastCol, st().attr);
}

// A cursor outside the scroll region moves up to the area's first row or
// down to its last instead of jumping onto the region's edge.
void scr_cursor_up(int n) {
    int r, c;
    cursor(r, c);
    const int limit = r >= st().top ? st().top : st().first_row;
    move_to(std::max(r - std::max(n, 1), limit), c);
}

void scr_cursor_down(int n) {
    int r, c;
    cursor(r, c);
    const int limit = r <= st().bottom ? st().bottom : st().last_row;
    move_to(std::min(r + std::max(n, 1), limit), c);
}

void scr_cursor_right(int n) {
    int r, c;
    cursor(r, c);
    move_to(r, std::min(c + std::max(n, 1), kLastCol));
}

void scr_cursor_left(int n) {
    int r, c;
    cursor(r, c);
    move_to(r, std::max(c - std::max(n, 1), 0));
}

void scr_cursor_to(int row, int col, int origin) {
    const auto& t = st();
    // Clamp the inputs first so huge values cannot overflow the sums.
    row = std::clamp(row, -1000, 1000);
    col = std::clamp(col, -1000, 1000);
    const int r = (origin == 1 ? t.top : t.first_row) + row - 1;
    move_to(std::clamp(r, t.first_row, t.last_row), std::clamp(col - 1, 0, kLastCol));
}

void scr_erase_eol() {
    int r, c;
    cursor(r, c);
    blank(r, c, kLastCol, st().default_attr);
}

void scr_erase_bol() {
    int r, c;
    cursor(r, c);
    blank(r, 0, c, st().default_attr);
}

void scr_erase_line() {
    int r, c;
    cursor(r, c);
    blank(r, 0, kLastCol, st().default_attr);
}

void scr_erase_eos() {
    int r, c;
    cursor(r, c);
    const uint8_t a = st().default_attr;
    blank(r, c, kLastCol, a);
    for (int row = r + 1; row <= st().last_row; ++row) blank(row, 0, kLastCol, a);
}

void scr_erase_bos() {
    int r, c;
    cursor(r, c);
    const uint8_t a = st().default_attr;
    for (int row = st().first_row; row < r; ++row) blank(row, 0, kLastCol, a);
    blank(r, 0, c, a);
}

void scr_attr_normal() { st().attr = st().default_attr; }
void scr_bold_on() { st().attr |= 0x08; }
void scr_blink_on() { st().attr |= 0x80; }

void scr_reverse() {
    const uint8_t a = st().attr;
    st().attr = static_cast<uint8_t>((a & 0x88) | ((a & 0x07) << 4) | ((a >> 4) & 0x07));
}

void scr_underline_on() {
    auto& t = st();
    if (t.mono) {
        t.attr = static_cast<uint8_t>((t.attr & 0x88) | 0x01);
    } else {
        t.attr = static_cast<uint8_t>((t.attr & ~0x07) | (t.underline_color & 0x07));
    }
}

void scr_set_colors(int fg, int bg) {
    auto& t = st();
    if (t.mono) return;
    t.attr = static_cast<uint8_t>((t.attr & 0x80) | (fg & 0x0F) | ((bg & 0x07) << 4));
}

void scr_set_attr(uint8_t value) { st().attr = value; }
uint8_t scr_get_attr() { return st().attr; }
void scr_set_default_attr(uint8_t value) { st().default_attr = value; }
uint8_t scr_get_default_attr() { return st().default_attr; }
void scr_set_underline_color(int color) { st().underline_color = color & 0x07; }
int scr_display_kind() { return st().mono ? 0 : 2; }
void scr_set_monochrome(bool mono) { st().mono = mono; }

void scr_shift_right() {
    int r, c;
    cursor(r, c);
    if (c >= kLastCol) return;
    auto& row = scr().cells[r];
    std::memmove(&row[c + 1], &row[c], static_cast<size_t>(kLastCol - 1 - c + 1) * sizeof(Cell));
    scr().row_dirty[r] = true;
}

void scr_delete_chars(int n) {
    int r, c;
    cursor(r, c);
    n = std::max(n, 1);
    if (c + n > kLastCol) return;
    auto& row = scr().cells[r];
    for (int i = c; i + n <= kLastCol; ++i) row[i].ch = row[i + n].ch;
    for (int i = kCols - n; i <= kLastCol; ++i) row[i].ch = ' ';
    scr().row_dirty[r] = true;
}

void scr_erase_area() {
    for (int r = st().first_row; r <= st().last_row; ++r) blank(r, 0, kLastCol, st().default_attr);
}

uint8_t scr_char_at(int row, int col) {
    return scr().in_bounds(row, col) ? scr().at(row, col).ch : ' ';
}
