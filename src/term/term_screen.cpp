/*
 * Turns terminal operations into edits of the borrowed cell screen, marking the rows it changes
 * dirty. Operations at the cursor start from write_pos(), which gives a position inside the cell
 * array, and then move the cursor through set_cursor() or edit cells. Line feeds and region
 * scrolls meet in scroll_rows(), the erases in blank(). The pending-wrap mark wrap_row_ is shared
 * with the header's inline output path.
 */
#include "term/term_screen.h"

#include <cstring>

#include "platform/bell.h"

using platform::Cell;
using platform::kCols;

void TermScreen::init() {
    // Row 23 must already hold the wanted attribute when this runs, since both the current and the
    // default one are taken from it.
    attr_ = cells_.at(23, 0).attr;
    default_attr_ = attr_;
    top_ = first_row_ = 1;
    bottom_ = last_row_ = 24;
    underline_color_ = 4;
}

void TermScreen::control(uint8_t ch) {
    const CursorPos p = write_pos();
    switch (ch) {
        case 7:
            beep();
            return;
        case 8:
            // At column 0 a backspace goes to the last column of the row above, except on the
            // area's first row or screen row 0, where the cursor stays.
            if (p.col > 0) {
                set_cursor(p.row, p.col - 1);
            } else if (p.row != first_row_ && p.row > 0) {
                set_cursor(p.row - 1, kLastCol);
            }
            return;
        case 10:
            set_cursor(line_feed_row(p.row, attr_), p.col);
            return;
        case 13:
            set_cursor(p.row, 0);
            return;
        default:
            // Codes below 14 without a case, such as NUL or 9, are drawn as cells.
            put_printable(ch);
            return;
    }
}

// Line feed from row r: scroll at the region's bottom, else down one unless
// that leaves the terminal area.
int TermScreen::line_feed_row(int r, uint8_t fill) {
    // Only a cursor exactly on bottom_ scrolls. With region 5..10 and area 1..24, row 10 scrolls
    // and stays, row 12 gives 13, and row 24 stays without scrolling.
    if (r == bottom_) {
        scroll_rows(top_, bottom_, true, fill);
        return r;
    }
    return r + 1 > last_row_ ? r : r + 1;
}

void TermScreen::blank(int r, int c0, int c1, uint8_t attr) {
    // Cleared before the range checks, so even an erase that blanks nothing ends a pending wrap.
    wrap_row_ = -1;
    if (r < 0 || r >= cells_.rows) return;
    c0 = std::max(c0, 0);
    c1 = std::min(c1, kLastCol);
    if (c0 > c1) return;
    auto& row = cells_.cells[r];
    std::fill(row.begin() + c0, row.begin() + c1 + 1, Cell{' ', attr});
    cells_.row_dirty[r] = true;
}

// Scrolls rows a..b up (the bottom row blanked) or down (the top row blanked).
void TermScreen::scroll_rows(int a, int b, bool up, uint8_t fill) {
    if (!(a >= 0 && b < cells_.rows && a <= b)) return;
    auto& cells = cells_.cells;
    // One row fewer than the span moves: for rows 1..24 that is 23 rows. A one-row span moves
    // nothing and is just blanked.
    const size_t bytes = static_cast<size_t>(b - a) * sizeof(cells[0]);
    if (up) {
        if (bytes) std::memmove(&cells[a], &cells[a + 1], bytes);
        cells[b].fill(Cell{' ', fill});
    } else {
        if (bytes) std::memmove(&cells[a + 1], &cells[a], bytes);
        cells[a].fill(Cell{' ', fill});
    }
    for (int r = a; r <= b; ++r) cells_.row_dirty[r] = true;
}

void TermScreen::puts(const char* text) {
    if (!text) return;
    for (; *text; ++text) put_printable(static_cast<uint8_t>(*text));
}

void TermScreen::put_raw(uint8_t ch) {
    const CursorPos p = write_pos();
    write_cell(p.row, p.col, ch);
}

void TermScreen::put_text(const char* text) {
    if (!text) return;
    for (; *text; ++text) putc(static_cast<uint8_t>(*text));
}

void TermScreen::scroll_up(uint8_t fill) { scroll_rows(top_, bottom_, true, fill); }
void TermScreen::scroll_down(uint8_t fill) { scroll_rows(top_, bottom_, false, fill); }

void TermScreen::index(uint8_t fill) {
    const CursorPos p = write_pos();
    set_cursor(line_feed_row(p.row, fill), p.col);
}

void TermScreen::clear_area() {
    for (int r = first_row_; r <= last_row_; ++r) blank(r, 0, kLastCol, attr_);
}

// A cursor outside the scroll region moves up to the area's first row or
// down to its last instead of jumping onto the region's edge.
void TermScreen::cursor_up(int n) {
    const CursorPos p = write_pos();
    // With region 5..20 and area 1..24, up 10 from row 8 stops at 5, from row 3 at 1. A count of 0
    // moves one row.
    const int limit = p.row >= top_ ? top_ : first_row_;
    set_cursor(std::max(p.row - std::max(n, 1), limit), p.col);
}

void TermScreen::cursor_down(int n) {
    const CursorPos p = write_pos();
    const int limit = p.row <= bottom_ ? bottom_ : last_row_;
    set_cursor(std::min(p.row + std::max(n, 1), limit), p.col);
}

void TermScreen::cursor_right(int n) {
    const CursorPos p = write_pos();
    set_cursor(p.row, std::min(p.col + std::max(n, 1), kLastCol));
}

void TermScreen::cursor_left(int n) {
    const CursorPos p = write_pos();
    set_cursor(p.row, std::max(p.col - std::max(n, 1), 0));
}

void TermScreen::cursor_to(int row, int col, int origin) {
    // Clamp the inputs first so huge values cannot overflow the sums.
    row = std::clamp(row, -1000, 1000);
    col = std::clamp(col, -1000, 1000);
    // Rows count from 1: with origin 1 and top_ 5, row 3 gives 5 + 3 - 1 = 7.
    const int r = (origin == 1 ? top_ : first_row_) + row - 1;
    set_cursor(std::clamp(r, first_row_, last_row_), std::clamp(col - 1, 0, kLastCol));
}

void TermScreen::erase_eol_in(uint8_t fill) {
    const CursorPos p = write_pos();
    blank(p.row, p.col, kLastCol, fill);
}

void TermScreen::erase_bol_in(uint8_t fill) {
    const CursorPos p = write_pos();
    blank(p.row, 0, p.col, fill);
}

void TermScreen::erase_line_in(uint8_t fill) {
    const CursorPos p = write_pos();
    blank(p.row, 0, kLastCol, fill);
}

void TermScreen::erase_eos_in(uint8_t fill) {
    const CursorPos p = write_pos();
    blank(p.row, p.col, kLastCol, fill);
    for (int row = p.row + 1; row <= last_row_; ++row) blank(row, 0, kLastCol, fill);
}

void TermScreen::erase_bos_in(uint8_t fill) {
    const CursorPos p = write_pos();
    for (int row = first_row_; row < p.row; ++row) blank(row, 0, kLastCol, fill);
    blank(p.row, 0, p.col, fill);
}

// Swaps the three low foreground bits with the background bits and leaves bits 3 and 7 in place:
// 0x1E becomes 0x69, and a second call restores it.
void TermScreen::reverse() {
    const uint8_t a = attr_;
    attr_ = static_cast<uint8_t>((a & 0x88) | ((a & 0x07) << 4) | ((a >> 4) & 0x07));
}

void TermScreen::underline_on() {
    if (mono_) {
        attr_ = static_cast<uint8_t>((attr_ & 0x88) | 0x01);
    } else {
        // Only the three low foreground bits change: 0x17 with underline colour 4 becomes 0x14.
        attr_ = static_cast<uint8_t>((attr_ & ~0x07) | (underline_color_ & 0x07));
    }
}

void TermScreen::set_colors(int fg, int bg) {
    if (mono_) return;
    attr_ = static_cast<uint8_t>((attr_ & 0x80) | (fg & 0x0F) | ((bg & 0x07) << 4));
}

void TermScreen::shift_right() {
    const CursorPos p = write_pos();
    if (p.col >= kLastCol) return;
    auto& row = cells_.cells[p.row];
    // Columns p.col..78 move, so from column 70 nine cells go to 71..79. The cell at the cursor
    // keeps its old content until the caller writes over it.
    const auto moved = static_cast<size_t>(kLastCol - 1 - p.col + 1);
    std::memmove(&row[p.col + 1], &row[p.col], moved * sizeof(Cell));
    cells_.row_dirty[p.row] = true;
}

void TermScreen::delete_chars(int n) {
    const CursorPos p = write_pos();
    wrap_row_ = -1;
    n = std::max(n, 1);
    if (p.col + n > kLastCol) return;
    auto& row = cells_.cells[p.row];
    // At column 70 with n 3, the characters of 73..79 move to 70..76 and 77..79 become spaces,
    // while attributes stay in their columns.
    for (int i = p.col; i + n <= kLastCol; ++i) row[i].ch = row[i + n].ch;
    for (int i = kCols - n; i <= kLastCol; ++i) row[i].ch = ' ';
    cells_.row_dirty[p.row] = true;
}

void TermScreen::erase_area_in(uint8_t fill) {
    for (int r = first_row_; r <= last_row_; ++r) blank(r, 0, kLastCol, fill);
}

void TermScreen::erase_chars(int n, uint8_t fill) {
    const CursorPos p = write_pos();
    // Bounding n first keeps a huge count from overflowing p.col + n.
    n = std::clamp(n, 1, kCols);
    blank(p.row, p.col, std::min(p.col + n - 1, kLastCol), fill);
}

void TermScreen::insert_blanks(int n, uint8_t fill) {
    const CursorPos p = write_pos();
    wrap_row_ = -1;
    // Holding n to the cells left in the row keeps the move length from going negative: at column
    // 70 a count of 50 becomes 10, so nothing moves and ten cells are blanked.
    n = std::clamp(n, 1, kCols - p.col);
    auto& row = cells_.cells[p.row];
    std::memmove(&row[p.col + n], &row[p.col], static_cast<size_t>(kCols - p.col - n) * sizeof(Cell));
    std::fill(row.begin() + p.col, row.begin() + p.col + n, Cell{' ', fill});
    cells_.row_dirty[p.row] = true;
}

void TermScreen::delete_cells(int n, uint8_t fill) {
    const CursorPos p = write_pos();
    wrap_row_ = -1;
    n = std::clamp(n, 1, kCols - p.col);
    auto& row = cells_.cells[p.row];
    // Whole cells move here, so attributes travel with their characters, unlike in delete_chars().
    std::memmove(&row[p.col], &row[p.col + n], static_cast<size_t>(kCols - p.col - n) * sizeof(Cell));
    std::fill(row.end() - n, row.end(), Cell{' ', fill});
    cells_.row_dirty[p.row] = true;
}
