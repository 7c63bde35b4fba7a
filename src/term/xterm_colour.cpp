/*
 * Maps palette indexes and direct colours onto sixteen base colours by a weighted distance search.
 * An index from 16 up is first turned into red, green and blue by xterm_palette(), then searched
 * like a direct colour.
 */
#include "term/xterm_colour.h"

#include <algorithm>

namespace {

constexpr Rgb kBase[16] = {
    {0, 0, 0},       {205, 0, 0},     {0, 205, 0},     {205, 205, 0},
    {0, 0, 238},     {205, 0, 205},   {0, 205, 205},   {229, 229, 229},
    {127, 127, 127}, {255, 0, 0},     {0, 255, 0},     {255, 255, 0},
    {92, 92, 255},   {255, 0, 255},   {0, 255, 255},   {255, 255, 255},
};

// Squared distance, weighted for the eye (red 3, green 4, blue 2).
int distance(Rgb a, Rgb b) {
    const int dr = a.r - b.r, dg = a.g - b.g, db = a.b - b.b;
    return 3 * dr * dr + 4 * dg * dg + 2 * db * db;
}

int nearest(Rgb c, int count) {
    int best = 0;
    // The strict comparison keeps the lower number on a tie; a count of 8 leaves the bright shades
    // out.
    for (int i = 1; i < count; ++i)
        if (distance(c, kBase[i]) < distance(c, kBase[best])) best = i;
    return best;
}

}  // namespace

Rgb xterm_palette(int index) {
    index = std::clamp(index, 0, 255);
    if (index < 16) return kBase[index];
    if (index < 232) {
        // Index 196 gives i = 180, levels 5, 0 and 0, so {255, 0, 0}.
        const int i = index - 16;
        auto level = [](int v) { return v == 0 ? 0 : 55 + 40 * v; };
        return {level(i / 36), level(i / 6 % 6), level(i % 6)};
    }
    const int grey = 8 + 10 * (index - 232);
    return {grey, grey, grey};
}

int xterm_nearest16(Rgb c) { return nearest(c, 16); }
int xterm_nearest8(Rgb c) { return nearest(c, 8); }

int xterm_fg_of(int index) {
    if (index >= 0 && index < 16) return index;
    return xterm_nearest16(xterm_palette(index));
}

int xterm_bg_of(int index) {
    if (index >= 0 && index < 16) return index & 7;
    return xterm_nearest8(xterm_palette(index));
}
