// PC attributes to curses colours and attributes, and the terminal
// differences that decide between them.
#pragma once

#include <array>
#include <cstdint>

#include "platform/term_writer.h"

namespace platform {

// What the terminal can do, found when the console starts.
struct TermFlags {
    bool color = false;         // has colours at all
    bool colors16 = false;      // 16 foreground colours: intensity is a colour of its own
    bool bold_is_bright = true; // without 16 colours, intensity is shown as bold
    bool blink = false;         // shows blinking text
    bool utf8 = false;          // the locale can show the Unicode glyphs
    bool mouse = false;         // xterm mouse reports
    bool cursor_style = false;  // can set the cursor's shape (DECSCUSR)
    bool modify_other_keys = false;  // xterm reports Shift+Enter and the like (CSI 27;m;c ~)
};

// Curses colour number of PC colour index 0..15 (the PC order is blue,
// green, red from bit 0; curses has red in bit 0).
short curses_color_of_pc(int pc);

// Colour pair number for a foreground (0..7, or 0..15 with colors16) and a
// background (0..7). Pair 0 is kept for grey on black, the usual cell.
short pair_for(int fg, int bg, bool colors16);
int pair_count(bool colors16);

struct CellStyle {
    unsigned attrs = 0;  // A_BOLD, A_BLINK, A_REVERSE
    short pair = 0;
    short fg = -1, bg = -1;  // the pair's curses colours; -1 without colour
};
// How a PC attribute is shown: in colour (16 colours, or 8 with bold for
// intensity and a contrasting colour where intensity alone told the
// foreground from the background), or, on a terminal without colours or in
// monochrome presentation, as a monochrome monitor shows it.
CellStyle style_of_attr(uint8_t attr, const TermFlags& f, bool monochrome = false);

// The terminal writer's pen for every PC attribute, by the same rules;
// `no_color_flags` are the attributes the terminal cannot show with colours.
std::array<Pen, 256> pens_of_attrs(const TermFlags& f, bool monochrome, uint8_t no_color_flags = 0);

}  // namespace platform
