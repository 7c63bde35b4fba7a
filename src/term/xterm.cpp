// The xterm emulation's part of the VT interpreter: colours, the alternate
// screen, xterm's editing and cursor sequences, its modes and its reports.
#include <algorithm>

#include "term/vt.h"
#include "term/xterm_colour.h"

namespace {

constexpr int kLastCol = 79;

}  // namespace

// What erases and scrolls fill with: the default attribute in the current
// background colour.
uint8_t VtInterp::blank_attr() const {
    const uint8_t d = screen_.default_attr();
    if (pen_.bg < 0 || screen_.display_kind() == 0) return d;
    return static_cast<uint8_t>((d & 0x8F) | (xterm_pc_colour(pen_.bg) << 4));
}

// The pen as the attribute the cells take: colours where the display has
// them, bold as the bright shade, underline as the VT's underline colour on
// text in the default colour, reverse, invisible as the background colour,
// blink. Dim, italic and strike-through have no place in an attribute.
void VtInterp::apply_pen() {
    const uint8_t d = screen_.default_attr();
    const bool colour = screen_.display_kind() != 0;
    screen_.set_attr(d);
    if (colour && (pen_.fg >= 0 || pen_.bg >= 0)) {
        const int fg = pen_.fg >= 0 ? xterm_pc_colour(pen_.fg) : d & 0x0F;
        const int bg = pen_.bg >= 0 ? xterm_pc_colour(pen_.bg) & 7 : (d >> 4) & 0x07;
        screen_.set_colors(fg, bg);
    }
    if (pen_.underline && (!colour || pen_.fg < 0)) screen_.underline_on();
    if (pen_.bold) screen_.bold_on();
    if (pen_.reverse) screen_.reverse();
    if (pen_.invisible) {
        const uint8_t a = screen_.attr();
        screen_.set_attr(static_cast<uint8_t>((a & 0xF0) | ((a >> 4) & 0x07)));
    }
    if (pen_.blink) screen_.blink_on();
}

void VtInterp::xterm_sgr(const CsiParams& p) {
    for (int i = 0; i < p.count;) {
        const int v = p.value[i];
        if (v == 38 || v == 48 || v == 58) {
            const SgrColour c = sgr_colour_at(p, i, &i);
            if (v == 58 || c.kind == SgrColour::None) continue;  // underline colour: none here
            const Rgb rgb{c.r, c.g, c.b};
            if (v == 38) pen_.fg = c.kind == SgrColour::Indexed ? xterm_fg_of(c.index) : xterm_nearest16(rgb);
            else pen_.bg = c.kind == SgrColour::Indexed ? xterm_bg_of(c.index) : xterm_nearest8(rgb);
            continue;
        }
        if (v >= 30 && v <= 37) pen_.fg = v - 30;
        else if (v >= 40 && v <= 47) pen_.bg = v - 40;
        else if (v >= 90 && v <= 97) pen_.fg = v - 90 + 8;
        else if (v >= 100 && v <= 107) pen_.bg = v - 100;  // no bright background: its normal shade
        switch (v) {
            case 0: pen_ = Pen{}; break;
            case 1: pen_.bold = true; break;
            case 4: pen_.underline = !p.is_sub(i + 1) || p.value[i + 1] != 0; break;  // 4:0 is off
            case 5:
            case 6: pen_.blink = true; break;
            case 7: pen_.reverse = true; break;
            case 8: pen_.invisible = true; break;
            case 21: pen_.underline = true; break;  // double underline
            case 22: pen_.bold = false; break;
            case 24: pen_.underline = false; break;
            case 25: pen_.blink = false; break;
            case 27: pen_.reverse = false; break;
            case 28: pen_.invisible = false; break;
            case 39: pen_.fg = -1; break;
            case 49: pen_.bg = -1; break;
            default: break;  // 2 dim, 3 italic, 9 strike and the rest: nothing
        }
        i = sgr_skip_subs(p, i);
    }
    apply_pen();
}

// The rows of the terminal area trade places with the other screen's; the
// alternate one is blanked first when asked.
void VtInterp::switch_screen(bool to_alt, bool clear) {
    if (alt_ == to_alt) return;
    platform::Screen& cells = screen_.cells();
    const RowSpan area = screen_.area();
    for (int r = std::max(area.first, 0); r <= area.last && r < cells.rows; ++r) {
        std::swap(cells.cells[r], other_[r]);
        cells.row_dirty[r] = true;
    }
    alt_ = to_alt;
    if (to_alt && clear) screen_.erase_area_in(blank_attr());
}

// The xterm state every start of the emulation begins with (the Terminal
// Options dialog's Ok, a hard reset): the default pen, the main screen,
// stops every 8 columns as its terminfo entry promises, no reports asked
// for, the cursor shown; hard also clears the screen.
void VtInterp::xterm_reset(bool hard) {
    pen_ = Pen{};
    apply_pen();
    saved_.pen = pen_;
    if (alt_) switch_screen(false, false);
    initial_count_ = 0;
    for (int col = 9; col <= 80 && initial_count_ < kMaxTabs; col += 8) tabs_initial_[initial_count_++] = col;
    std::copy(tabs_initial_, tabs_initial_ + initial_count_, tabs_);
    stop_count_ = initial_count_;
    paste_ = mouse_sgr_ = false;
    mouse_mode_ = 0;
    last_glyph_ = -1;
    screen_.cells().cursor_start &= static_cast<uint8_t>(~0x20);
    screen_.cells().cursor_dirty = true;
    if (hard) {
        wrap_ = true;
        screen_.erase_area();
        screen_.set_cursor(screen_.area().first, 0);
    }
}

bool VtInterp::xterm_mode(int mode, bool on) {
    platform::Screen& cells = screen_.cells();
    switch (mode) {
        case 3: return true;  // DECCOLM: the window stays 80 columns, its text too
        case 25:              // DECTCEM
            cells.cursor_start = static_cast<uint8_t>(on ? cells.cursor_start & ~0x20 : cells.cursor_start | 0x20);
            cells.cursor_dirty = true;
            return true;
        case 47: switch_screen(on, false); return true;
        case 1047:
            if (!on && alt_) screen_.erase_area_in(blank_attr());
            switch_screen(on, false);
            return true;
        case 1048:
            if (on) save_cursor();
            else restore_cursor();
            return true;
        case 1049:  // the cursor is saved and restored whichever screen is shown
            if (on) {
                save_cursor();
                switch_screen(true, true);
            } else {
                switch_screen(false, false);
                restore_cursor();
            }
            return true;
        case 66: keypad_app_ = on; return true;  // DECNKM
        case 1000: mouse_mode_ = on ? 1000 : 0; return true;
        case 1002:
        case 1003: mouse_mode_ = on ? 1002 : 0; return true;  // any motion: drags are what we see
        case 1006: mouse_sgr_ = on; return true;
        case 2004: paste_ = on; return true;
        default: return false;
    }
}

void VtInterp::back_tab(int n) {
    CursorPos p = screen_.cursor();
    for (int k = 0; k < n && p.col > 0; ++k) {
        int to = 0;
        for (int i = stop_count_ - 1; i >= 0; --i)
            if (tabs_[i] - 1 < p.col) {
                to = tabs_[i] - 1;
                break;
            }
        p.col = to;
    }
    screen_.set_cursor(p.row, p.col);
}

void VtInterp::repeat(int n) {
    if (last_glyph_ < 0) return;
    const auto g = static_cast<uint8_t>(last_glyph_);
    if (last_wide_) {
        for (int i = 0; i < n; ++i) put_cell(g, 2);
        return;
    }
    for (int i = 0; i < n; ++i) put_glyph(g);
}

bool VtInterp::xterm_csi(const CsiParams& p, uint8_t final) {
    if (p.marker != 0 || p.intermediate != 0) {
        if (p.marker == '>' && final == 'c' && p[0] == 0) send("\033[>0;100;0c");  // DA2
        if (p.intermediate == '!' && final == 'p') {                               // DECSTR
            insert_ = origin_ = cursor_keys_ = keypad_app_ = false;
            wrap_ = true;
            charset_ = 1;
            g0_ = g1_ = 0;
            const RowSpan area = screen_.area();
            screen_.set_region(area.first, area.last);
            saved_.row = area.first;
            saved_.col = 0;
            pen_ = Pen{};
            apply_pen();
            saved_.pen = pen_;
            screen_.cells().cursor_start &= static_cast<uint8_t>(~0x20);
            screen_.cells().cursor_dirty = true;
        }
        return true;  // the rest (cursor style, DA3, mode reports): read and dropped
    }
    if (p.sub != 0 && final != 'm') return true;
    const int n = std::max(p[0], 1);
    const CursorPos at = screen_.cursor();
    const uint8_t fill = blank_attr();
    switch (final) {
        case 'm': xterm_sgr(p); return true;
        case '@': screen_.insert_blanks(n, fill); return true;  // ICH
        case 'P': screen_.delete_cells(n, fill); return true;   // DCH
        case 'X': screen_.erase_chars(n, fill); return true;    // ECH
        case 'b': repeat(n); return true;                       // REP
        case 'S':                                               // SU
        case 'T': {                                             // SD
            if (final == 'T' && p.count > 1) return true;       // mouse highlight tracking
            const RowSpan region = screen_.region();
            const int k = std::min(n, region.last - region.first + 1);
            for (int i = 0; i < k; ++i) {
                if (final == 'S') screen_.scroll_up(fill);
                else screen_.scroll_down(fill);
            }
            screen_.set_cursor(at.row, at.col);
            return true;
        }
        case 'G':                                                // CHA
        case '`':                                                // HPA
            screen_.set_cursor(at.row, std::min(n - 1, kLastCol));
            return true;
        case 'd':                                                // VPA
            screen_.cursor_to(n, at.col + 1, origin_ ? 1 : 0);
            return true;
        case 'a': screen_.cursor_right(n); return true;          // HPR
        case 'e': screen_.cursor_down(n); return true;           // VPR
        case 'E':                                                // CNL
        case 'F':                                                // CPL
            if (final == 'E') screen_.cursor_down(n);
            else screen_.cursor_up(n);
            screen_.set_cursor(screen_.cursor().row, 0);
            return true;
        case 'Z': back_tab(n); return true;                      // CBT
        case 'I':                                                // CHT
            for (int i = 0; i < n && screen_.cursor().col < kLastCol; ++i) tab();
            return true;
        case 'J':                                                // ED
            if (p[0] == 0) screen_.erase_eos_in(fill);
            else if (p[0] == 1) screen_.erase_bos_in(fill);
            else if (p[0] == 2) screen_.erase_area_in(fill);
            return true;  // 3, the saved lines: there are none
        case 'K':                                                // EL
            if (p[0] == 0) screen_.erase_eol_in(fill);
            else if (p[0] == 1) screen_.erase_bol_in(fill);
            else if (p[0] == 2) screen_.erase_line_in(fill);
            return true;
        case 'c':                                                // DA
            if (p[0] == 0) send("\033[?1;2c");
            return true;
        case 's': save_cursor(); return true;                    // SCOSC
        case 'u': restore_cursor(); return true;                 // SCORC
        case 't': return true;                                   // window operations
        default: return false;
    }
}

bool VtInterp::mouse(int button, MouseAction action, int row, int col) {
    if (mouse_mode_ == 0 || (action == MouseAction::Drag && mouse_mode_ != 1002)) return false;
    const RowSpan area = screen_.area();
    if (row < area.first || row > area.last || col < 0 || col > kLastCol || button < 0 || button > 2)
        return false;
    // A drag is reported when it reaches another cell.
    if (action == MouseAction::Drag && row == mouse_row_ && col == mouse_col_) return false;
    mouse_row_ = row;
    mouse_col_ = col;
    const int x = col + 1, y = row - area.first + 1;
    int code = button + (action == MouseAction::Drag ? 32 : 0);
    std::string s;
    if (mouse_sgr_) {
        s = "\033[<" + std::to_string(code) + ";" + std::to_string(x) + ";" + std::to_string(y) +
            (action == MouseAction::Release ? "m" : "M");
    } else {
        if (action == MouseAction::Release) code = 3;
        s = "\033[M";
        s += static_cast<char>(32 + code);
        s += static_cast<char>(32 + x);
        s += static_cast<char>(32 + y);
    }
    send(s);
    return true;
}
