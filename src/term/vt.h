// The VT interpreter (emulations 2 VT100, 3 VT52, 4 VT102 and 6 Xterm):
// DEC modes, character sets, tab stops, replies to status requests, the
// VT102 editing and printer extensions, xterm's colours, alternate screen,
// editing and reports, and the terminal keys. Draws on the terminal screen
// it is given; reads the rest of each escape sequence from its byte source.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "settings/emulation.h"
#include "term/ansi.h"
#include "term/term_io.h"
#include "term/term_screen.h"
#include "term/vt_parser.h"

struct setup_block;

// The VT settings of the setup block.
struct VtSettings {
    int mode = 1;             // 1 ANSI (VT100) syntax, 2 VT52 syntax
    int newline = 2;          // 1 on, 2 off
    int underline_color = 4;
    int wraparound = 1;       // 1 on, 2 off
    int tab_count = 0;
    int16_t tab_stops[10] = {};
};
VtSettings vt_settings_from(const setup_block& s);

class VtInterp final : public VtEvents {
public:
    static constexpr int kMaxTabs = 30;
    // The answer-back's bytes as sent: 20 characters in the host's set, up
    // to 3 bytes each in UTF-8, and the terminator.
    static constexpr int kAnswerbackSize = 20 * 3 + 1;

    VtInterp(TermScreen& screen, TermIo& io) : screen_(screen), io_(io) {}

    int put(uint8_t b);
    // A character the host's set decoded to a CP437 cell (0x80 and up): the
    // printable path as is, without the 7-bit view of received bytes.
    int put_cell(uint8_t cell);
    // A decoded character the host counts `width` columns for (Xterm): a
    // wide one takes its cell and a blank beside it (moving to the next
    // row first rather than be split at the margin); one of no width is
    // not shown (the screen's cells hold one character each).
    int put_cell(uint8_t cell, int width);
    // The leading bytes of p[0..n) that put() would show as plain text in
    // the current state, shown at once; returns how many (each of them is
    // text for capture). Stops at the first byte that needs put(), and
    // without high_bytes at the first byte from 0x80 up.
    int text_run(const uint8_t* p, int n, bool high_bytes = true);
    int next_byte();
    void reset(int printer_port, int vt102, const VtSettings& s, const char* answerback);
    // A terminal key; shift: the shift flags (platform/keys.h) held with it.
    int key(uint8_t scan, uint8_t shift = 0);
    // Xterm on (from the next reset on the VT102's extensions and xterm's
    // own) or off.
    void set_xterm(bool on) { xterm_ = on; }
    bool xterm() const { return xterm_; }
    // Inside a string the host sent (OSC, DCS, APC, PM, SOS) or the rest of
    // a control sequence too long to read at once: its bytes are read and
    // dropped, and nothing of them is text.
    bool in_string() const { return string_left_ > 0; }
    // The longest string read; past it the string ends and what follows is
    // read as it comes.
    static constexpr int kMaxString = 1 << 20;

    // Xterm's modes, for the main loop and tests.
    bool alternate() const { return alt_; }
    bool bracketed_paste() const { return paste_; }
    // 0 no mouse reports, 1000 presses and releases, 1002 drags too.
    int mouse_mode() const { return mouse_mode_; }
    bool mouse_sgr() const { return mouse_sgr_; }
    enum class MouseAction : uint8_t { Press, Release, Drag };
    // A mouse button (0 left, 1 middle, 2 right) at a screen row and
    // column 0..79, sent to the host when it asked for such reports and the
    // place is in the terminal area (a drag once it reaches another cell);
    // true when sent.
    bool mouse(int button, MouseAction action, int row, int col);
    // The printer port the VT102 printer modes print on (0..2).
    void set_printer_port(int port) { printer_port_ = port; }

    // Modes, for the main loop and tests.
    bool ansi() const { return ansi_; }
    bool vt102() const { return vt102_; }
    bool newline_mode() const { return lnm_; }
    bool wrap() const { return wrap_; }
    bool origin() const { return origin_; }
    bool cursor_keys() const { return cursor_keys_; }
    bool keypad_app() const { return keypad_app_; }
    int charset() const { return charset_; }
    int g0() const { return g0_; }
    int g1() const { return g1_; }
    bool insert() const { return insert_; }
    bool print_ctrl() const { return print_ctrl_; }
    bool auto_print() const { return auto_print_; }
    bool print_extent() const { return print_extent_; }
    bool print_ff() const { return print_ff_; }
    int tab_count() const { return stop_count_; }
    int tab(int i) const { return tabs_[i]; }

    // VT52 sequences work without origin mode.
    void vt52_begin() { origin_ = false; }

    // VtEvents: what the sequence reader found.
    void control(uint8_t c) override;
    void esc(uint8_t final) override;
    void esc2(uint8_t intermediate, uint8_t arg) override;
    void csi(const CsiParams& p, uint8_t final) override;
    void vt52(uint8_t final) override;
    void vt52_cup(uint8_t row, uint8_t col) override;
    void csi_cut() override;

private:
    struct Pen {
        int fg = -1, bg = -1;  // xterm colour 0..15, -1 the default
        bool bold = false, blink = false, reverse = false, underline = false, invisible = false;
    };
    void put_glyph(uint8_t g);
    int show_cell(uint8_t cell);  // put_cell outside a string
    bool swallow(uint8_t b);  // a byte of a string: false when it ends it
    void dec_sgr(const CsiParams& p);
    void set_one_mode(int mode, bool priv, bool on);
    // Xterm's own: xterm.cpp.
    bool xterm_csi(const CsiParams& p, uint8_t final);
    bool xterm_mode(int mode, bool on);
    void xterm_sgr(const CsiParams& p);
    void xterm_reset(bool hard);
    void apply_pen();
    uint8_t blank_attr() const;
    void switch_screen(bool to_alt, bool clear);
    void back_tab(int n);
    void repeat(int n);
    uint8_t normal() const;
    void reverse_index();
    bool graphics_in_use() const { return (charset_ == 2 ? g1_ : g0_) == 1; }
    void send(const char* s);  // a reply or a key's sequence; "" sends nothing
    void send(const std::string& s) { send(s.c_str()); }
    bool print(uint8_t b);  // false (and the printer modes off) on failure
    void print_rows(int first, int last);
    void end_job();
    void print_screen(bool whole_area);
    void line_feed();
    void carriage_return();
    void tab();
    void set_tab_here();
    void clear_tab_here();
    void terminal_reset();
    void save_cursor();
    void restore_cursor();
    void set_mode(const CsiParams& p, bool on);
    void set_region(int top, int bottom);
    void report(int what, bool priv);
    void delete_chars(int n);
    void scroll_from_cursor(int n, bool up);
    void insert_lines(int n);
    void delete_lines(int n);
    void printer_control(int what, bool priv);
    void erase_area();

    TermScreen& screen_;
    TermIo& io_;
    std::function<int()> source_ = [this] { return next_byte(); };
    WaitingBytes waiting_;
    int sequence_left_ = -1;  // bytes the sequence being read may still take; -1: none

    bool ansi_ = true, vt102_ = false, lnm_ = false, wrap_ = true, origin_ = false;
    bool cursor_keys_ = false, keypad_app_ = false;
    int charset_ = 1;  // 1 G0, 2 G1
    int g0_ = 0, g1_ = 0;  // 1 special graphics, 0 ASCII
    bool insert_ = false, print_ctrl_ = false, auto_print_ = false;
    bool print_extent_ = false, print_ff_ = false;
    int printer_port_ = 0;

    int tabs_[kMaxTabs] = {};
    int stop_count_ = 0;
    int tabs_initial_[kMaxTabs] = {};
    int initial_count_ = 0;

    struct Saved {
        int row = 1, col = 0;
        uint8_t attr = 0x07;
        int charset = 1;
        int designation = 0;
        Pen pen;
    } saved_;
    char answerback_[kAnswerbackSize] = {};

    int string_left_ = 0;      // bytes the string may still take; 0: none
    bool string_osc_ = false;  // an OSC, which BEL also ends
    bool string_csi_ = false;  // the rest of an over-long control sequence
    bool xterm_ = false;
    Pen pen_;
    bool alt_ = false, paste_ = false, mouse_sgr_ = false;
    int mouse_mode_ = 0;
    int mouse_row_ = -1, mouse_col_ = -1;  // where the last report was
    int last_glyph_ = -1;  // the last character shown, for REP; -1 none
    bool last_wide_ = false;  // ... and it was a wide one
    // The other screen's rows of the terminal area (the main one while the
    // alternate is shown).
    std::array<std::array<platform::Cell, platform::kCols>, platform::kMaxRows> other_{};
};

// Special graphics: the code page 437 character shown for a received code
// 95..126 (others unchanged).
uint8_t vt_special_graphic(uint8_t c);

// The program's interpreter (the current context's), on term_screen() and
// over term_program_io().
VtInterp& vt_program();
int vt_put(uint8_t b);
int vt_next_byte();
void vt_reset(int printer_port, int vt102, const VtSettings& s, const char* answerback);
// The printer port changed (Hardware Setup): the printer modes use it at once.
void vt_set_printer_port(int port);
// vt_reset from the live settings (printer port, vt102, VT fields, answerback);
// Terminal Options' Line wrap on starts it with wraparound on.
void vt_reset_live();
// One sequence after ESC in ANSI or VT52 syntax, read and acted on.
SeqEnd vt_escape();
SeqEnd vt52_escape();
// A terminal key: 0 handled (sent or acted on), 1 not a terminal key.
int vt_key(uint8_t scan);
// Whether the main loop hands extended keys to vt_key (VT100 and VT102).
bool vt_keys_active(Emulation emulation);
// New line mode, for the main loop's CR to CR LF on Enter.
bool vt_newline_mode();
// The console's left button in the terminal area, reported to the host
// when Xterm's host asked for mouse reports: true when the pass took the
// mouse's presses and releases (a press outside the area, on the menu bar,
// is left to the menus).
bool vt_mouse_pass();
// The program interpreter's bracketed paste mode (the host's ESC [ ? 2004 h):
// a paste is to go out between ESC [ 200 ~ and ESC [ 201 ~.
bool vt_bracketed_paste();
