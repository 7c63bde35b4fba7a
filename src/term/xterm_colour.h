// Xterm's colours on the console's: the 256-colour palette and direct
// colours to the nearest of the 16 foreground colours an attribute holds and
// of the 8 background colours (its top bit is blink, not a bright
// background). Colours are xterm's numbers: 0 black, 1 red ... 7 white,
// 8..15 their bright shades.
#pragma once

#include <cstdint>

struct Rgb {
    int r = 0, g = 0, b = 0;
};

// Palette entry 0..255 as xterm shows it by default.
Rgb xterm_palette(int index);
// The nearest of colours 0..15, and of 0..7, to a colour.
int xterm_nearest16(Rgb c);
int xterm_nearest8(Rgb c);
// A palette index (0..255) as a foreground colour 0..15 and as a
// background colour 0..7: 0..15 are themselves (a bright background its
// normal shade), the cube and the greys the nearest.
int xterm_fg_of(int index);
int xterm_bg_of(int index);
// Xterm's colour 0..15 as the PC attribute's colour number (its bits are
// blue, green, red, intensity).
inline int xterm_pc_colour(int x) {
    static constexpr uint8_t kPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    return kPc[x & 7] + (x >= 8 ? 8 : 0);
}
