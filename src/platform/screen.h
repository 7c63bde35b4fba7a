// The cell screen: the stand-in for text video memory. Every drawing
// operation writes cells here; a console back end presents them.
#pragma once

#include <array>
#include <cstdint>

namespace platform {

struct Cell {
    uint8_t ch = ' ';    // code page 437
    uint8_t attr = 0x07; // fg bits 0-2, intensity 3, bg 4-6, blink 7
    bool operator==(const Cell&) const = default;
};

inline constexpr int kMaxRows = 50;
inline constexpr int kCols = 80;

struct Screen {
    int rows = 25;  // 25, 43 or 50
    std::array<std::array<Cell, kCols>, kMaxRows> cells{};
    int cursor_row = 0;
    int cursor_col = 0;
    uint8_t cursor_start = 6;  // cursor shape scan lines; start bit 5 set = hidden
    uint8_t cursor_end = 7;
    std::array<bool, kMaxRows> row_dirty{};
    bool cursor_dirty = true;

    bool in_bounds(int r, int c) const { return r >= 0 && r < rows && c >= 0 && c < kCols; }
    const Cell& at(int r, int c) const { return cells[r][c]; }
    // Writes one cell; out-of-screen writes are dropped.
    void put(int r, int c, Cell cell) {
        if (!in_bounds(r, c)) return;
        cells[r][c] = cell;
        row_dirty[r] = true;
    }
    void set_cursor(int r, int c) {
        cursor_row = r;
        cursor_col = c;
        cursor_dirty = true;
    }
    void set_cursor_shape(uint8_t start, uint8_t end) {
        cursor_start = start;
        cursor_end = end;
        cursor_dirty = true;
    }
    bool cursor_hidden() const { return (cursor_start & 0x20) != 0 || cursor_start > cursor_end; }
    void mark_all_dirty() {
        row_dirty.fill(true);
        cursor_dirty = true;
    }
    void fill(Cell cell) {
        for (auto& row : cells) row.fill(cell);
        mark_all_dirty();
    }
};

// The program's screen (the current context's).
Screen& screen();

}  // namespace platform
