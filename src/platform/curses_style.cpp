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

namespace {

// A monochrome monitor: a light background is reverse video, foreground 1
// on black the underline, the intensity bit bright.
CellStyle monochrome_style(uint8_t attr, const TermFlags& f) {
    CellStyle s;
    const int fg = attr & 0x07;
    const int bg = (attr >> 4) & 0x07;
    if (attr & 0x80) s.attrs |= f.blink ? A_BLINK : 0;
    if (bg != 0) s.attrs |= A_REVERSE;
    else if (fg == 1) s.attrs |= A_UNDERLINE;
    if (attr & 0x08) s.attrs |= A_BOLD;
    return s;
}

// Eight colours: a bright foreground on a background of its own base colour
// would vanish, so it takes a colour that stands out there (black on the
// light backgrounds, white on the dark ones; dark grey on black is grey).
int eight_color_fg(int fg, int bg, bool bright) {
    if (!bright || fg != bg) return fg;
    constexpr bool kLight[8] = {false, false, true, true, false, false, true, true};
    return kLight[bg] ? 0 : 7;
}

}  // namespace

CellStyle style_of_attr(uint8_t attr, const TermFlags& f, bool monochrome) {
    if (!f.color || monochrome) {
        // On a colour terminal every cell has pair 0's colours, grey on black.
        CellStyle m = monochrome_style(attr, f);
        if (f.color) {
            m.fg = COLOR_WHITE;
            m.bg = COLOR_BLACK;
        }
        return m;
    }
    CellStyle s;
    int fg = attr & 0x07;
    int bg = (attr >> 4) & 0x07;
    bool bright = (attr & 0x08) != 0;
    if (attr & 0x80) s.attrs |= f.blink ? A_BLINK : 0;
    if (f.colors16) {
        s.pair = pair_for(fg | (bright ? 8 : 0), bg, true);
        s.fg = curses_color_of_pc(fg | (bright ? 8 : 0));
    } else {
        const bool grey_on_black = bright && fg == 0 && bg == 0;
        s.pair = pair_for(eight_color_fg(fg, bg, bright), bg, false);
        s.fg = curses_color_of_pc(eight_color_fg(fg, bg, bright));
        if (bright && f.bold_is_bright && !grey_on_black) s.attrs |= A_BOLD;
    }
    s.bg = curses_color_of_pc(bg);
    return s;
}

std::array<Pen, 256> pens_of_attrs(const TermFlags& f, bool monochrome, uint8_t no_color_flags) {
    std::array<Pen, 256> pens{};
    for (int a = 0; a < 256; ++a) {
        const CellStyle s = style_of_attr(static_cast<uint8_t>(a), f, monochrome);
        Pen& p = pens[static_cast<size_t>(a)];
        if (s.attrs & A_BOLD) p.flags |= Pen::kBold;
        if (s.attrs & A_BLINK) p.flags |= Pen::kBlink;
        if (s.attrs & A_REVERSE) p.flags |= Pen::kReverse;
        if (s.attrs & A_UNDERLINE) p.flags |= Pen::kUnderline;
        p.fg = static_cast<int8_t>(s.fg);
        p.bg = static_cast<int8_t>(s.bg);
        if (s.pair != 0) p.flags &= static_cast<uint8_t>(~no_color_flags);
    }
    return pens;
}

}  // namespace platform
