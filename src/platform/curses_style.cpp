#include "platform/curses_style.h"

#include <curses.h>

namespace platform {

short curses_color_of_pc(int pc) {
    static constexpr short kBase[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN, COLOR_CYAN,
                                       COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};
    return static_cast<short>(kBase[pc & 7] + ((pc & 8) ? 8 : 0));
}

int pair_count(bool colors16) { return colors16 ? 128 : 64; }

short pair_for(int fg, int bg, bool colors16) {
    int nfg = colors16 ? 16 : 8;
    int idx = (bg & 7) * nfg + (fg & (nfg - 1));
    constexpr int kGreyOnBlack = 7;
    if (idx == kGreyOnBlack) return 0;
    if (idx == 0) return kGreyOnBlack;
    return static_cast<short>(idx);
}

CellStyle style_of_attr(uint8_t attr, const TermFlags& f) {
    CellStyle s;
    int fg = attr & 0x07;
    int bg = (attr >> 4) & 0x07;
    bool bright = (attr & 0x08) != 0;
    if (attr & 0x80) s.attrs |= f.blink ? A_BLINK : 0;
    if (!f.color) {
        // Monochrome: a light background is reverse video.
        if (bg != 0) s.attrs |= A_REVERSE;
        if (bright) s.attrs |= A_BOLD;
        return s;
    }
    if (f.colors16) {
        s.pair = pair_for(fg | (bright ? 8 : 0), bg, true);
    } else {
        s.pair = pair_for(fg, bg, false);
        if (bright && f.bold_is_bright) s.attrs |= A_BOLD;
    }
    return s;
}

}  // namespace platform
