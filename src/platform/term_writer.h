// Our own terminal writer: turns the changed rows of the cell screen into
// the terminal's control strings (cursor moves, styles, scrolled regions,
// the cursor) and hands a whole frame to the terminal in one write. It
// knows nothing of curses: the capability strings come in a TermCaps.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/screen.h"
#include "platform/shown_rows.h"

namespace platform {

// How one PC attribute is shown: attribute flags and terminal colour numbers.
struct Pen {
    enum : uint8_t { kBold = 1, kBlink = 2, kReverse = 4, kUnderline = 8 };
    uint8_t flags = 0;
    int8_t fg = -1;  // setaf number; -1: no colour
    int8_t bg = -1;  // setab number; -1: no colour
    bool operator==(const Pen&) const = default;
};

// The capability strings a frame uses (terminfo padding removed; empty when
// the terminal has none) and how the terminal treats its last column.
struct TermCaps {
    std::string sgr0, bold, blink, rev, smul;
    std::array<std::string, 16> setaf;  // colours 0..15 (8..15 empty with 8 colours)
    std::array<std::string, 8> setab;
    std::string cup, csr, indn, rin, ich;  // these take parameters, through `param`
    std::string ind, ri, cr, cud1, home;
    std::string clear, ed, el;
    std::string civis, cnorm;
    std::string smir, rmir, ich1;
    bool bce = false;   // clears and scrolls fill in the background colour
    bool am = false;    // writing the last column wraps
    bool xenl = false;  // ... only once the next character comes
    bool msgr = true;   // moves are safe with attributes on
    // Expands a capability with up to two parameters (tiparm in the program).
    std::string (*param)(const std::string& cap, int a, int b) = nullptr;
};

class TermWriter {
public:
    TermWriter();
    TermWriter(TermCaps caps, bool utf8);

    // The terminal's size; only rows and columns inside it are written.
    void set_size(int rows, int cols);
    // How each PC attribute is shown; what the terminal shows is forgotten.
    void set_styles(const std::array<Pen, 256>& pens);
    // Nothing the terminal shows is known any more: rows, style, cursor
    // position, visibility and shape (after a stop and continue).
    void forget();
    // Clears the terminal with the style of a blank cell (attribute 0x07)
    // and forgets what it showed; the caller draws rows 0..keep_rows-1,
    // columns 0..keep_cols-1 next.
    void wipe(int keep_rows = 0, int keep_cols = 0);
    // Clears terminal rows `row` and below (the screen has fewer rows now).
    void clear_from(int row);
    // Plain text at a terminal position in a cell's style (the notice).
    void text_at(int row, int col, std::string_view ascii, uint8_t attr);
    void hide_cursor();
    // The rows of s that differ from what is shown (regions that moved go
    // as a scroll), then the cursor: hidden, or visible at its place.
    void draw(const Screen& s);
    // DECSCUSR style (1 blinking block, 3 blinking underline), if it changed.
    void set_cursor_style(int style);

    // The bytes of the frame so far; flush writes them in one write.
    const std::string& pending() const { return out_; }
    void flush(int fd);
    void discard() { out_.clear(); }

    // The DECSCUSR style last set; -1 when none was.
    int cursor_style() const { return cursor_style_; }
    // The string that sets attribute a's style from any state.
    const std::string& style_string(uint8_t a) const { return full_[a]; }

private:
    struct Glyph {
        char bytes[4];
        uint8_t len;
    };
    void pen_to(uint8_t attr);
    void move_to(int r, int c);
    const std::string& cup_at(int r, int c);
    const std::string& csr_of(int top, int bot);
    const std::string& scroll_by(bool up, int k);
    bool can_scroll(const RowScroll& sc) const;
    void scroll_region(const RowScroll& sc);
    int trailing_blanks(const std::array<Cell, kCols>& row, int from, int to) const;
    void draw_row(const Screen& s, int r);
    int skippable_run(const Screen& s, int r, int c, int end);
    void put_cell(int c, const Cell& cell);
    void put_last_cell(int r, const Cell& before, const Cell& end);
    bool paint_blanks() const;
    void paint(int r0, int r1, int c0, int c1);
    bool is_last_cell(int r, int c) const { return r == rows_ - 1 && c == cols_ - 1; }

    TermCaps caps_;
    std::array<Glyph, 256> glyphs_{};
    std::array<Pen, 256> pens_{};
    std::array<std::string, 256> full_;  // sgr0 and everything attribute a needs
    std::vector<std::string> cup_cache_;  // kMaxRows x kCols, filled as used
    std::string far_cup_;                 // a position outside them
    std::vector<std::string> csr_cache_;  // kMaxRows x kMaxRows regions
    std::array<std::string, kMaxRows> indn_cache_, rin_cache_;
    std::string csr_all_;                 // the region of the whole terminal
    ShownRows shown_;
    std::string out_;
    int rows_ = 25, cols_ = kCols;
    int pen_attr_ = -1;  // the attribute whose style is on; -1 unknown
    int cur_r_ = -1, cur_c_ = -1;  // where the terminal's cursor is; -1 unknown
    int visible_ = -1;   // cursor shown (1), hidden (0), unknown (-1)
    int cursor_style_ = -1;
    bool trick_last_ = false;  // the last cell goes in by inserting before it
    bool skip_last_ = false;   // the last cell cannot be written at all
    bool lost_ = false;        // a frame did not reach the terminal
};

}  // namespace platform
