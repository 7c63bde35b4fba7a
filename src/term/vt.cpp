#include "term/vt.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "platform/bell.h"
#include "platform/console.h"
#include "settings/setup.h"
#include "serial/com.h"
#include "term/context.h"
#include "term/host_charset.h"

namespace {

constexpr uint8_t kEsc = 27;
constexpr int kLastCol = 79;

// Received 95..126 in a set designated special graphics, as code page 437.
constexpr uint8_t kSpecialGraphics[32] = {
    ' ', 4,   177, 'H', 'F', 'C', 'L', 248,  // _ ` a b c d e f
    241, 'N', 'V', 217, 191, 218, 192, 197,  // g h i j k l m n
    196, 196, 196, 196, '_', 195, 180, 193,  // o p q r s t u v
    194, 179, 243, 242, 227, 216, 156, 250,  // w x y z { | } ~
};

}  // namespace

uint8_t vt_special_graphic(uint8_t c) {
    // The table starts at 95, so 'q' (113) reads entry 18 and gives 196, a horizontal line; 126
    // reads the last entry, 31.
    return c >= 95 && c <= 126 ? kSpecialGraphics[c - 95] : c;
}

VtSettings vt_settings_from(const setup_block& s) {
    VtSettings v;
    v.mode = s.vt_mode;
    v.newline = s.vt_newline;
    v.underline_color = s.vt_underline_color;
    v.wraparound = s.vt_wraparound;
    v.tab_count = s.vt_tab_count;
    // Copies the whole array, used or not, so the setup block's field must be at least as large.
    // tab_count is passed on unchecked; reset() limits it.
    std::memcpy(v.tab_stops, s.vt_tab_stops, sizeof v.tab_stops);
    return v;
}

int VtInterp::next_byte() {
    for (;;) {
        if (sequence_left_ == 0) return -1;
        if (sequence_left_ > 0) --sequence_left_;
        int c = waiting_.next(io_);
        if (c < 0) c = io_.next_byte ? io_.next_byte() : -1;
        if (c < 0) return -1;
        c &= 0x7F;
        if (c != 0) return c;
    }
}

void VtInterp::send(const char* s) {
    if (s[0] != 0 && io_.reply) io_.reply(s);
}

void VtInterp::reset(int printer_port, int vt102, const VtSettings& s, const char* answerback) {
    printer_port_ = printer_port;
    ansi_ = s.mode != 2;
    vt102_ = vt102 != 0;
    lnm_ = s.newline != 2;
    wrap_ = s.wraparound != 2;
    origin_ = false;
    cursor_keys_ = false;
    keypad_app_ = false;
    charset_ = 1;
    g0_ = g1_ = 0;
    screen_.set_underline_color(s.underline_color);
    // The setup's stops, kept ascending and without duplicates so tab()
    // can take the first one past the cursor.
    initial_count_ = 0;
    const int n = std::clamp(s.tab_count, 0, 10);
    for (int i = 0; i < n; ++i) {
        const int col = s.tab_stops[i];
        if (col < 1 || col > 80) continue;
        int* end = tabs_initial_ + initial_count_;
        int* at = std::lower_bound(tabs_initial_, end, col);
        if (at != end && *at == col) continue;
        std::copy_backward(at, end, end + 1);
        *at = col;
        ++initial_count_;
    }
    std::copy(tabs_initial_, tabs_initial_ + initial_count_, tabs_);
    stop_count_ = initial_count_;
    std::memset(answerback_, 0, sizeof answerback_);
    if (answerback) std::strncpy(answerback_, answerback, kAnswerbackSize - 1);
    string_left_ = 0;
    if (xterm_) {
        vt102_ = true;
        xterm_reset(false);
    } else {
        // Leaving Xterm: its screen and the reports its host asked for go.
        if (alt_) switch_screen(false, false);
        paste_ = mouse_sgr_ = false;
        mouse_mode_ = 0;
    }
    saved_.attr = screen_.attr();
}

// A string's bytes go nowhere; BEL ends an OSC, CAN and SUB end any, and ESC
// ends it and starts the next sequence (ESC \\ is the string terminator).
bool VtInterp::swallow(uint8_t b) {
    if (string_csi_ && b < 0x20 && b != kEsc && b != 24 && b != 26) {
        control(b);  // controls inside a sequence act
        return true;
    }
    if ((b == 7 && string_osc_) || b == 24 || b == 26 || (string_csi_ && b >= 0x40)) {
        string_left_ = 0;
        return true;
    }
    if (b == kEsc) {
        string_left_ = 0;
        return false;
    }
    --string_left_;
    return true;
}

int VtInterp::put(uint8_t b) {
    b &= 0x7F;
    if (string_left_ > 0 && swallow(b)) return kTermNotText;
    if (b == kEsc) {
        SeqEnd end;
        waiting_.begin(io_);
        sequence_left_ = kMaxSequenceBytes;
        do {
            if (ansi_) {
                end = vt_read_escape(source_, *this, xterm_ ? kXtermLimits : kDecLimits);
            } else {
                vt52_begin();
                end = vt52_read_escape(source_, *this);
            }
        } while (end == SeqEnd::NewEsc);
        sequence_left_ = -1;
        waiting_.end(io_);
        return end == SeqEnd::TimedOut ? kTermTimedOut : kTermNotText;
    }
    if (b < 32) {
        if ((b == 13 || b == 12 || b == 10) && vt102_ && (print_ctrl_ || auto_print_)) print(b);
        control(b);
        return b == 13 || b == 10 || b == 8 ? kTermText : kTermNotText;
    }
    if (b == 127) return kTermNotText;
    if (b >= 95 && ansi_ && graphics_in_use()) {
        const uint8_t g = vt_special_graphic(b);
        if (vt102_ && print_ctrl_) {
            print(g);
            return kTermNotText;
        }
        if (vt102_ && auto_print_) print(g);
        put_glyph(g);
        return kTermNotText;
    }
    return show_cell(b);
}

int VtInterp::text_run(const uint8_t* p, int n, bool high_bytes) {
    // Printing, insert mode and strings take each byte through put().
    if (vt102_ && (print_ctrl_ || auto_print_ || insert_)) return 0;
    if (string_left_ > 0) return 0;
    const uint8_t top = ansi_ && graphics_in_use() ? 95 : 127;  // the first byte not plain
    int i = 0;
    while (i < n) {
        if (!high_bytes && p[i] >= 0x80) break;
        const uint8_t b = p[i] & 0x7F;
        if (b < 32 || b >= top) break;
        ++i;
    }
    if (i > 0) {
        screen_.put_deferred_run(p, i, wrap_ || !ansi_, 0x7F);
        last_glyph_ = p[i - 1] & 0x7F;
    }
    return i;
}

int VtInterp::put_cell(uint8_t cell) {
    if (string_left_ > 0) {
        --string_left_;
        return kTermNotText;
    }
    return show_cell(cell);
}

int VtInterp::put_cell(uint8_t cell, int width) {
    if (string_left_ > 0 || width == 1) return put_cell(cell);
    if (width <= 0) return kTermText;  // its bytes still go to capture
    if (screen_.cursor().col == kLastCol && !screen_.wrap_pending()) {
        if (!wrap_) return show_cell(cell);  // no room for two: the last column holds it
        show_cell(' ');
    }
    const int r = show_cell(cell);
    if (r != kTermText) return r;  // printed, not shown
    show_cell(' ');
    last_glyph_ = cell;
    last_wide_ = true;
    return r;
}

int VtInterp::show_cell(uint8_t cell) {
    if (vt102_) {
        if (print_ctrl_) {
            print(cell);
            return kTermNotText;
        }
        if (auto_print_) print(cell);
    }
    put_glyph(cell);
    return kTermText;
}

// One character into the cell at the cursor under the last-column flag.
// VT52 syntax wraps whatever DECAWM says; in insert mode the pending wrap
// is taken first so the new row is the one shifted.
void VtInterp::put_glyph(uint8_t g) {
    const bool autowrap = wrap_ || !ansi_;
    last_glyph_ = g;
    last_wide_ = false;
    if (vt102_ && insert_) {
        if (autowrap) screen_.resolve_wrap();
        screen_.shift_right();
    }
    screen_.put_deferred(g, autowrap);
}

// Lines scrolled in by LF, IND, NEL, RI, IL and DL take normal rendition,
// not the current attribute, as on a DEC terminal; xterm's take the current
// background colour.
uint8_t VtInterp::normal() const { return xterm_ ? blank_attr() : screen_.default_attr(); }

void VtInterp::line_feed() {
    screen_.index(normal());
    if (lnm_) screen_.putc(13);
}

void VtInterp::carriage_return() {
    screen_.putc(13);
    if (lnm_) screen_.index(normal());
}

// Stops are 1-based columns while the cursor column is 0-based. With stops 9 and 17 and the cursor
// at column 8, 9 > 9 fails and 17 is taken, giving column 16. Past the last stop the cursor goes
// to column 79.
void VtInterp::tab() {
    const CursorPos p = screen_.cursor();
    int to = kLastCol;
    for (int i = 0; i < stop_count_; ++i)
        if (tabs_[i] > p.col + 1) {
            to = tabs_[i] - 1;
            break;
        }
    screen_.set_cursor(p.row, std::min(to, kLastCol));
}

void VtInterp::control(uint8_t c) {
    switch (c) {
        case 5:
            send(answerback_);
            break;
        case 7: beep(); break;
        case 8: screen_.putc(8); break;
        case 9: tab(); break;
        // LF, VT and FF all act as a line feed; FF does not clear the screen.
        case 10:
        case 11:
        case 12: line_feed(); break;
        case 13: carriage_return(); break;
        // SO selects G1 and SI selects G0; what each set shows depends on its designation from
        // esc2().
        case 14: charset_ = 2; break;
        case 15: charset_ = 1; break;
        default: break;
    }
}

void VtInterp::set_tab_here() {
    // When the table is full the request is dropped. The test also guarantees the free slot that
    // copy_backward shifts into.
    if (stop_count_ >= kMaxTabs) return;
    const int col = screen_.cursor().col + 1;
    int* end = tabs_ + stop_count_;
    int* at = std::lower_bound(tabs_, end, col);
    if (at != end && *at == col) return;
    std::copy_backward(at, end, end + 1);
    *at = col;
    ++stop_count_;
}

void VtInterp::clear_tab_here() {
    int* end = tabs_ + stop_count_;
    int* at = std::find(tabs_, end, screen_.cursor().col + 1);
    if (at == end) return;
    // Closing the gap keeps the list ascending, which both tab() and the lower_bound search in
    // set_tab_here() rely on.
    std::copy(at + 1, end, at);
    --stop_count_;
}

void VtInterp::save_cursor() {
    const CursorPos p = screen_.cursor();
    saved_.row = p.row;
    saved_.col = p.col;
    saved_.attr = screen_.attr();
    saved_.charset = charset_;
    saved_.designation = charset_ == 2 ? g1_ : g0_;
    saved_.pen = pen_;
}

void VtInterp::restore_cursor() {
    const RowSpan area = screen_.area();
    screen_.set_cursor(std::clamp(saved_.row, area.first, area.last),
                       std::clamp(saved_.col, 0, kLastCol));
    screen_.set_attr(saved_.attr);
    charset_ = saved_.charset;
    (charset_ == 2 ? g1_ : g0_) = saved_.designation;
    if (xterm_) {
        pen_ = saved_.pen;
        apply_pen();
    }
}

void VtInterp::terminal_reset() {
    charset_ = 1;
    g0_ = g1_ = 0;
    origin_ = keypad_app_ = cursor_keys_ = false;
    print_extent_ = print_ff_ = print_ctrl_ = auto_print_ = false;
    ansi_ = true;
    lnm_ = wrap_ = false;
    std::copy(tabs_initial_, tabs_initial_ + initial_count_, tabs_);
    stop_count_ = initial_count_;
    const RowSpan area = screen_.area();
    screen_.set_region(area.first, area.last);
    screen_.attr_normal();
    saved_.row = area.first;
    saved_.col = 0;
    screen_.set_cursor(area.first, 0);
    if (xterm_) xterm_reset(true);
}

void VtInterp::esc(uint8_t final) {
    switch (final) {
        case '7': save_cursor(); break;
        case '8': restore_cursor(); break;
        case 'D': screen_.index(normal()); break;  // IND
        case 'E':                            // NEL
            screen_.putc(13);
            screen_.index(normal());
            break;
        case 'M':                            // RI
            reverse_index();
            break;
        case 'H': set_tab_here(); break;     // HTS
        case '=': keypad_app_ = true; break;  // DECKPAM
        case '>': keypad_app_ = false; break; // DECKPNM
        case 'c': terminal_reset(); break;   // RIS
        case ']':                            // OSC: a title, a link, a colour...
        case 'P':                            // DCS
        case 'X':                            // SOS
        case '^':                            // PM
        case '_':                            // APC
            string_left_ = kMaxString;
            string_osc_ = final == ']';
            string_csi_ = false;
            break;
        default: break;
    }
}

void VtInterp::esc2(uint8_t intermediate, uint8_t arg) {
    // Both '0' and '2' select special graphics; any other designator falls back to ASCII.
    const int set = arg == '0' || arg == '2' ? 1 : 0;
    if (intermediate == '(') g0_ = set;         // SCS G0
    else if (intermediate == ')') g1_ = set;    // SCS G1
    // "#" (DECDHL, DECALN and the rest) and the others: read and ignored.
}

void VtInterp::erase_area() { screen_.erase_area(); }

// Scrolls just when the cursor is on the region's first row. Elsewhere, even above the region, it
// is a plain move up.
void VtInterp::reverse_index() {
    if (screen_.cursor().row == screen_.region().first) screen_.scroll_down(normal());
    else screen_.cursor_up(1);
}

void VtInterp::set_mode(const CsiParams& p, bool on) {
    screen_.clear_wrap();  // any mode change ends a pending wrap
    for (int i = 0; i < p.count; ++i) {
        if (xterm_ && p.private_flag && xterm_mode(p.value[i], on)) continue;
        set_one_mode(p.value[i], p.private_flag, on);
    }
}

void VtInterp::set_one_mode(int mode, bool priv, bool on) {
        switch (mode) {
            case 1: cursor_keys_ = on; break;                 // DECCKM
            case 4:                                           // IRM
                if (!priv) insert_ = on;
                break;
            case 6:                                           // DECOM
                origin_ = on;
                screen_.set_cursor(on ? screen_.region().first : screen_.area().first, 0);
                break;
            case 7: wrap_ = on; break;                        // DECAWM
            case 18: print_ff_ = on; break;                   // DECPFF
            case 19: print_extent_ = on; break;               // DECPEX
            case 20: lnm_ = on; break;                        // LNM
            case 3: {                                         // DECCOLM
                const RowSpan area = screen_.area();
                screen_.set_region(area.first, area.last);
                erase_area();
                screen_.set_cursor(area.first, 0);
                break;
            }
            case 2:                                           // DECANM
                if (!on) ansi_ = false;
                break;
            default: break;
        }
}

// A zero bound takes its default, so 0;0 means rows 1 to 24. A region needs two rows or more: 5;5
// is rejected, and then both the old region and the cursor stay as they were.
void VtInterp::set_region(int top, int bottom) {
    if (top == 0) top = 1;
    if (bottom == 0) bottom = 24;
    if (!(top < bottom && bottom <= 24)) return;
    screen_.set_region(top, bottom);
    screen_.cursor_to(1, 1, origin_ ? 1 : 0);
}

void VtInterp::report(int what, bool) {
    if (what == 5) {
        send("\033[0n");
    } else if (what == 6) {
        const CursorPos p = screen_.cursor();
        // In origin mode the cursor can still stand above the region (a BS
        // from its top row's column 0): report it as the region's first row
        // rather than as a row number below 1.
        const int row = origin_ ? std::max(p.row - screen_.region().first + 1, 1) : p.row;
        // Formatted in place: a host may ask thousands of times a second.
        char text[32] = "\033[";
        char* at = std::to_chars(text + 2, text + 12, row).ptr;
        *at++ = ';';
        at = std::to_chars(at, text + 24, p.col + 1).ptr;
        *at++ = 'R';
        *at = 0;
        send(text);
    } else if (what == 15 && vt102_) {
        using namespace platform;
        uint8_t s = io_.printer_status ? io_.printer_status(printer_port_) : kPrinterIoError;
        send(s & (kPrinterOutOfPaper | kPrinterIoError) ? "\033[?11n" : "\033[?10n");
    }
}

void VtInterp::delete_chars(int n) { screen_.delete_chars(n); }

// Lines are inserted (the rows from the cursor row down move down) and
// deleted (they move up) by scrolling that part of the region; outside the
// region nothing happens.
void VtInterp::scroll_from_cursor(int n, bool up) {
    const CursorPos p = screen_.cursor();
    const RowSpan region = screen_.region();
    if (p.row < region.first || p.row > region.last) return;
    n = std::clamp(n, 1, region.last - p.row + 1);
    screen_.set_region(p.row, region.last);
    for (int i = 0; i < n; ++i) {
        if (up) screen_.scroll_up(normal());
        else screen_.scroll_down(normal());
    }
    screen_.set_region(region.first, region.last);
    screen_.set_cursor(p.row, p.col);
}

void VtInterp::insert_lines(int n) { scroll_from_cursor(n, false); }

void VtInterp::delete_lines(int n) { scroll_from_cursor(n, true); }

// SGR: 0 normal, 1 bold, 4 underline, 5 blink, 7 reverse; the colours of
// 38 and 48 (and 58's) are read whole and dropped, as are sub-parameters.
void VtInterp::dec_sgr(const CsiParams& p) {
    for (int i = 0; i < p.count;) {
        const int v = p.value[i];
        if (v == 38 || v == 48 || v == 58) {
            sgr_colour_at(p, i, &i);
            continue;
        }
        switch (v) {
            case 0: screen_.attr_normal(); break;
            case 1: screen_.bold_on(); break;
            case 4: screen_.underline_on(); break;
            case 5: screen_.blink_on(); break;
            case 7: screen_.reverse(); break;
            default: break;
        }
        i = sgr_skip_subs(p, i);
    }
}

void VtInterp::csi(const CsiParams& p, uint8_t final) {
    if (xterm_ && xterm_csi(p, final)) return;
    // Sub-parameters belong to SGR alone.
    if (p.sub != 0 && final != 'm') return;
    const int n = p[0], m = p[1];
    switch (final) {
        case 'A': screen_.cursor_up(n); break;     // CUU
        case 'B': screen_.cursor_down(n); break;   // CUD
        case 'C': screen_.cursor_right(n); break;  // CUF
        case 'D': screen_.cursor_left(n); break;   // CUB
        case 'H':
        case 'f': screen_.cursor_to(n ? n : 1, m ? m : 1, origin_ ? 1 : 0); break;  // CUP
        case 'J':                              // ED
            if (n == 0) screen_.erase_eos();
            else if (n == 1) screen_.erase_bos();
            else if (n == 2) erase_area();
            break;
        case 'K':                              // EL
            if (n == 0) screen_.erase_eol();
            else if (n == 1) screen_.erase_bol();
            else if (n == 2) screen_.erase_line();
            break;
        case 'm': dec_sgr(p); break;           // SGR
        case 'h': set_mode(p, true); break;    // SM, DECSET
        case 'l': set_mode(p, false); break;   // RM, DECRST
        case 'r': set_region(n, m); break;     // DECSTBM
        case 'g':                              // TBC
            if (n == 0) clear_tab_here();
            else if (n == 3) stop_count_ = 0;
            break;
        case 'n': report(n, p.private_flag); break;  // DSR
        case 'c':                                    // DA
            if (n == 0) send(vt102_ ? "\033[?6c" : "\033[?1;0c");
            break;
        case 'P':                                    // DCH
            if (vt102_) delete_chars(n);
            break;
        case 'L':                                    // IL
            if (vt102_) insert_lines(n);
            break;
        case 'M':                                    // DL
            if (vt102_) delete_lines(n);
            break;
        case 'i':                                    // MC
            if (vt102_) printer_control(n, p.private_flag);
            break;
        default: break;
    }
}

void VtInterp::vt52(uint8_t final) {
    switch (final) {
        case 'A': screen_.cursor_up(1); break;
        case 'B': screen_.cursor_down(1); break;
        case 'C': screen_.cursor_right(1); break;
        case 'D': screen_.cursor_left(1); break;
        case 'H': screen_.cursor_to(1, 1, 0); break;
        case 'I': reverse_index(); break;
        case 'J': screen_.erase_eos(); break;
        case 'K': screen_.erase_eol(); break;
        case 'Z': send("\033/Z"); break;
        case '=': keypad_app_ = true; break;
        case '>': keypad_app_ = false; break;
        case '<': ansi_ = true; break;
        default: break;
    }
}

// Past the reader's bound the rest of the sequence is read here, byte by
// byte as it comes, to its final byte (within kMaxString).
void VtInterp::csi_cut() {
    string_left_ = kMaxString;
    string_osc_ = false;
    string_csi_ = true;
}

// VT52 sends coordinates with 31 added: a space (32) is 1, so the bytes '%' (37) and '0' (48) mean
// row 6, column 17.
void VtInterp::vt52_cup(uint8_t row, uint8_t col) { screen_.cursor_to(row - 31, col - 31, 0); }

VtInterp& vt_program() { return term::context().vt; }

int vt_put(uint8_t b) { return vt_program().put(b); }
int vt_next_byte() { return vt_program().next_byte(); }
int vt_key(uint8_t scan) { return vt_program().key(scan, platform::console().shift_flags()); }
bool vt_newline_mode() { return vt_program().newline_mode(); }
bool vt_keys_active(Emulation emulation) { return is_vt1xx(emulation); }
bool vt_bracketed_paste() { return vt_program().bracketed_paste(); }

bool vt_mouse_pass() {
    VtInterp& vt = vt_program();
    platform::Console& con = platform::console();
    platform::MouseState& m = con.mouse();
    if (!vt.xterm() || vt.mouse_mode() == 0 || !m.present) return false;
    const RowSpan area = term::context().term_screen.area();
    if (m.presses > 0 && (m.press_y / 8 < area.first || m.press_y / 8 > area.last)) return false;
    using A = VtInterp::MouseAction;
    bool took = false;
    int x = 0, y = 0;
    if (con.mouse_presses(&x, &y) > 0) {
        vt.mouse(0, A::Press, y / 8, x / 8);
        took = true;
    }
    if (m.left_down) vt.mouse(0, A::Drag, m.y / 8, m.x / 8);
    if (con.mouse_releases(&x, &y) > 0) {
        vt.mouse(0, A::Release, y / 8, x / 8);
        took = true;
    }
    return took;
}

void vt_reset(int printer_port, int vt102, const VtSettings& s, const char* answerback) {
    vt_program().reset(printer_port, vt102, s, answerback);
}

void vt_set_printer_port(int port) { vt_program().set_printer_port(port); }

// The answer-back is typed text: it goes out in the host's character set,
// as typed keys do.
void vt_reset_live() {
    const setup_block& l = live();
    const HostCharset cs = host_charset_live();
    char answerback[VtInterp::kAnswerbackSize] = {};
    size_t n = 0;
    for (size_t i = 0; i < sizeof l.answerback && l.answerback[i] != 0; ++i) {
        uint8_t out[4];
        const int k = host_encode(cs, static_cast<uint8_t>(l.answerback[i]), out);
        if (k < 0 || n + static_cast<size_t>(k) >= sizeof answerback) break;
        std::memcpy(answerback + n, out, static_cast<size_t>(k));
        n += static_cast<size_t>(k);
    }
    VtSettings v = vt_settings_from(l);
    // Terminal Options' Line wrap on means wrapped lines in every
    // emulation: the VT starts with automatic margins as the vt100 and
    // vt102 terminal types announce (the host may still switch DECAWM).
    if (l.line_wrap) v.wraparound = 1;
    vt_program().set_xterm(emulation_of(l.emulation) == Emulation::Xterm);
    vt_reset(l.printer_port, l.vt102, v, answerback);
}

// Reads a single sequence. Unlike in put(), a NewEsc result is returned, leaving the caller to
// start the next one.
SeqEnd vt_escape() {
    VtInterp& v = vt_program();
    return vt_read_escape([&v] { return v.next_byte(); }, v);
}

SeqEnd vt52_escape() {
    VtInterp& v = vt_program();
    v.vt52_begin();
    return vt52_read_escape([&v] { return v.next_byte(); }, v);
}
