// The terminal screen: rows 1 to 24 of a cell screen, TTY output, the
// scroll region and the cursor, erase and attribute operations the
// interpreters are built from. It draws on the cell screen it is given and
// keeps the cursor there (the BIOS cursor); one object per cell screen, so
// two can run side by side.
#pragma once

#include <algorithm>
#include <cstdint>

#include "platform/screen.h"

// A cursor position: screen row and column 0..79.
struct CursorPos {
    int row = 0, col = 0;
    bool operator==(const CursorPos&) const = default;
};

// Screen rows first..last: the scroll region or the terminal area.
struct RowSpan {
    int first = 0, last = 0;
    bool operator==(const RowSpan&) const = default;
};

class TermScreen {
public:
    static constexpr int kLastCol = platform::kCols - 1;

    explicit TermScreen(platform::Screen& cells) : cells_(cells) {}
    TermScreen(const TermScreen&) = delete;
    TermScreen& operator=(const TermScreen&) = delete;

    platform::Screen& cells() { return cells_; }
    const platform::Screen& cells() const { return cells_; }

    // The attribute from row 23 (current and default), region and area rows
    // 1..24, underline colour 4.
    void init();

    // TTY output: BEL beeps, BS, LF and CR move the cursor, everything else
    // is shown and advances it, wrapping as soon as column 79 is written
    // (the ANSI and TTY rule; the VT interpreter uses put_deferred).
    void putc(uint8_t c) {
        if (c >= 14) put_printable(c);
        else control(c);
    }
    // A run of printable bytes (each 14 or above) shown as putc shows them
    // one by one, a row's stretch at a time.
    void put_run(const uint8_t* p, int n) {
        while (n > 0) {
            const CursorPos pos = write_pos();
            const int fit = std::min(n, kLastCol - pos.col + 1);
            put_cells(pos, p, fit, 0xFF);
            wrap_row_ = -1;
            if (pos.col + fit <= kLastCol) cells_.set_cursor(pos.row, pos.col + fit);
            else cells_.set_cursor(line_feed_row(pos.row, attr_), 0);
            p += fit;
            n -= fit;
        }
    }
    // A run shown as put_deferred shows its bytes one by one, each byte
    // and-ed with mask first.
    void put_deferred_run(const uint8_t* p, int n, bool autowrap, uint8_t mask) {
        while (n > 0) {
            if (wrap_pending() && autowrap) wrap_now();
            const CursorPos pos = write_pos();
            const int fit = std::min(n, kLastCol - pos.col + 1);
            put_cells(pos, p, fit, mask);
            p += fit;
            n -= fit;
            if (pos.col + fit <= kLastCol) {
                cells_.set_cursor(pos.row, pos.col + fit);
                wrap_row_ = -1;
                continue;
            }
            cells_.set_cursor(pos.row, kLastCol);
            wrap_row_ = autowrap ? pos.row : -1;
            if (!autowrap && n > 0) {
                // Without wrap the rest lands on the last column: the last byte stays.
                write_cell(pos.row, kLastCol, static_cast<uint8_t>(p[n - 1] & mask));
                n = 0;
            }
        }
    }
    void puts(const char* text);      // every byte shown, controls too
    void put_raw(uint8_t c);          // shown at the cursor, which stays
    void put_text(const char* text);  // putc of every byte

    // Every cursor move clears the last-column flag.
    void set_cursor(int row, int col) {
        wrap_row_ = -1;
        cells_.set_cursor(row, col);
    }
    CursorPos cursor() const { return {cells_.cursor_row, cells_.cursor_col}; }
    void set_region(int top, int bottom) {
        top_ = top;
        bottom_ = bottom;
    }
    RowSpan region() const { return {top_, bottom_}; }
    void set_area(int first_row, int last_row) {
        first_row_ = first_row;
        last_row_ = last_row;
    }
    RowSpan area() const { return {first_row_, last_row_}; }

    // Scrolls the region; the new line takes the current attribute, or the
    // fill given.
    void scroll_up() { scroll_up(attr_); }
    void scroll_down() { scroll_down(attr_); }
    void scroll_up(uint8_t fill);
    void scroll_down(uint8_t fill);
    // LF with the line scrolled in (at the region's bottom) filled in `fill`.
    void index(uint8_t fill);

    // The VT emulations' printable path: the DEC last-column flag. Writing
    // column 79 with autowrap on leaves the cursor there and sets the flag;
    // the next printable first moves to column 0 of the next row (scrolling
    // in normal rendition at the region's bottom). With autowrap off the
    // last column is overwritten. Any cursor move, erase or the interpreter's
    // mode change clears the flag.
    void put_deferred(uint8_t ch, bool autowrap) {
        if (wrap_pending() && autowrap) wrap_now();
        const CursorPos p = write_pos();
        write_cell(p.row, p.col, ch);
        if (p.col < kLastCol) {
            cells_.set_cursor(p.row, p.col + 1);
            wrap_row_ = -1;
        } else {
            wrap_row_ = autowrap ? p.row : -1;
        }
    }
    // The pending wrap done now (insert mode shifts the new row, not this one).
    void resolve_wrap() {
        if (wrap_pending()) wrap_now();
    }
    // Set, and the cursor still where it was set (something outside may
    // have moved it since).
    bool wrap_pending() const {
        return wrap_row_ >= 0 && cells_.cursor_row == wrap_row_ && cells_.cursor_col == kLastCol;
    }
    void clear_wrap() { wrap_row_ = -1; }
    void clear_area();
    void cursor_up(int n);
    void cursor_down(int n);
    void cursor_right(int n);
    void cursor_left(int n);
    // row and col count from 1; origin 1 counts rows from the region's top,
    // 0 from the area's first row. The result is clamped into the area.
    void cursor_to(int row, int col, int origin);

    // The erases blank in the default attribute (_in: in the fill given).
    void erase_eol() { erase_eol_in(default_attr_); }
    void erase_bol() { erase_bol_in(default_attr_); }
    void erase_line() { erase_line_in(default_attr_); }
    void erase_eos() { erase_eos_in(default_attr_); }
    void erase_bos() { erase_bos_in(default_attr_); }
    void erase_eol_in(uint8_t fill);
    void erase_bol_in(uint8_t fill);
    void erase_line_in(uint8_t fill);
    void erase_eos_in(uint8_t fill);
    void erase_bos_in(uint8_t fill);

    void attr_normal() { attr_ = default_attr_; }
    void bold_on() { attr_ |= 0x08; }
    void blink_on() { attr_ |= 0x80; }
    void reverse();
    void underline_on();
    void set_colors(int fg, int bg);
    void set_attr(uint8_t value) { attr_ = value; }
    uint8_t attr() const { return attr_; }
    void set_default_attr(uint8_t value) { default_attr_ = value; }
    uint8_t default_attr() const { return default_attr_; }
    void set_underline_color(int color) { underline_color_ = color & 0x07; }
    // 0 monochrome, 1 colour with retrace waits, 2 colour direct.
    int display_kind() const { return mono_ ? 0 : 2; }
    void set_monochrome(bool mono) { mono_ = mono; }

    // Operations the VT102 extensions and print screen are built from.
    void shift_right();        // cursor..78 move right one cell; column 79 is lost
    void delete_chars(int n);  // characters only move left n; the last n blanked
    void erase_area() { erase_area_in(default_attr_); }  // rows first..last blanked
    void erase_area_in(uint8_t fill);
    // Xterm's editing: n cells (at least 1) from the cursor blanked in fill;
    // n blanks inserted at the cursor (the cells past column 79 are lost);
    // n cells deleted at the cursor, the rest of the row moving left and
    // blanks coming in at its end. The cursor stays.
    void erase_chars(int n, uint8_t fill);
    void insert_blanks(int n, uint8_t fill);
    void delete_cells(int n, uint8_t fill);
    uint8_t char_at(int row, int col) const {
        return cells_.in_bounds(row, col) ? cells_.at(row, col).ch : ' ';
    }

private:
    // Where the next write goes: a cursor that something else moved off
    // the screen is pulled back into the terminal area.
    CursorPos write_pos() const {
        int r = cells_.cursor_row;
        if (r < 0 || r >= cells_.rows) r = std::clamp(r, first_row_, last_row_);
        return {r, std::clamp(cells_.cursor_col, 0, kLastCol)};
    }
    void write_cell(int r, int c, uint8_t ch) {
        cells_.cells[r][c] = platform::Cell{ch, attr_};
        cells_.row_dirty[r] = true;
    }
    // n bytes (and-ed with mask) into the cells from pos along its row; the
    // caller keeps pos.col + n within the row.
    void put_cells(CursorPos pos, const uint8_t* p, int n, uint8_t mask) {
        platform::Cell* row = &cells_.cells[pos.row][pos.col];
        const uint8_t attr = attr_;  // a local: the cell stores may alias the member
        for (int i = 0; i < n; ++i) row[i] = platform::Cell{static_cast<uint8_t>(p[i] & mask), attr};
        cells_.row_dirty[pos.row] = true;
    }
    // The hot path: one printable byte into its cell.
    void put_printable(uint8_t ch) {
        const CursorPos p = write_pos();
        write_cell(p.row, p.col, ch);
        wrap_row_ = -1;
        if (p.col < kLastCol) cells_.set_cursor(p.row, p.col + 1);
        else cells_.set_cursor(line_feed_row(p.row, attr_), 0);
    }
    void wrap_now() {
        const CursorPos p = write_pos();
        set_cursor(line_feed_row(p.row, default_attr_), 0);
    }
    void control(uint8_t c);  // below 14
    int line_feed_row(int r, uint8_t fill);
    void blank(int r, int c0, int c1, uint8_t attr);
    void scroll_rows(int a, int b, bool up, uint8_t fill);

    platform::Screen& cells_;
    uint8_t attr_ = 0x07;
    uint8_t default_attr_ = 0x07;
    int top_ = 1, bottom_ = 24;          // scroll region
    int first_row_ = 1, last_row_ = 24;  // terminal area
    int underline_color_ = 4;
    bool mono_ = false;
    int wrap_row_ = -1;  // the row whose column 79 set the last-column flag, or -1
};
