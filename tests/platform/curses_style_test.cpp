// PC attributes as the console shows them: 16 colours, 8 colours, no
// colours or monochrome presentation.
#include <curses.h>
#include <gtest/gtest.h>

#include "platform/curses_style.h"

namespace {

using platform::CellStyle;
using platform::TermFlags;

TermFlags flags(bool color, bool colors16) {
    TermFlags f;
    f.color = color;
    f.colors16 = colors16;
    f.blink = true;
    return f;
}

enum class Show { C16, C8, None, Mono };

struct Case {
    uint8_t attr;
    Show show;
    int fg, bg;       // PC colours the pair is made of (-1: no pair expected)
    unsigned attrs;   // curses attributes
};

const Case kCases[] = {
    {0x1F, Show::C16, 15, 1, 0},
    {0x4E, Show::C16, 14, 4, 0},
    {0x87, Show::C16, 7, 0, A_BLINK},
    {0x1F, Show::C8, 7, 1, A_BOLD},
    {0x4E, Show::C8, 6, 4, A_BOLD},
    // Intensity alone told them apart: a contrasting colour instead.
    {0x7F, Show::C8, 0, 7, A_BOLD},   // bright white on white: black
    {0x19, Show::C8, 7, 1, A_BOLD},   // light blue on blue: white
    {0x08, Show::C8, 7, 0, 0},        // dark grey on black: grey
    {0x71, Show::C8, 1, 7, 0},
    {0x70, Show::None, -1, -1, A_REVERSE},
    {0x07, Show::None, -1, -1, 0},
    {0x0F, Show::None, -1, -1, A_BOLD},
    {0x01, Show::None, -1, -1, A_UNDERLINE},
    {0x09, Show::None, -1, -1, A_UNDERLINE | A_BOLD},
    {0x1F, Show::None, -1, -1, A_REVERSE | A_BOLD},
    {0x70, Show::Mono, -1, -1, A_REVERSE},
    {0x01, Show::Mono, -1, -1, A_UNDERLINE},
    {0x4E, Show::Mono, -1, -1, A_REVERSE | A_BOLD},
    {0x87, Show::Mono, -1, -1, A_BLINK},
};

TEST(CursesStyle, AttributesAsShown) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << std::hex << int(c.attr) << " " << int(c.show));
        const bool color = c.show == Show::C16 || c.show == Show::C8 || c.show == Show::Mono;
        const TermFlags f = flags(color, c.show == Show::C16 || c.show == Show::Mono);
        const CellStyle s = platform::style_of_attr(c.attr, f, c.show == Show::Mono);
        EXPECT_EQ(s.attrs, c.attrs);
        if (c.fg >= 0) EXPECT_EQ(s.pair, platform::pair_for(c.fg, c.bg, c.show == Show::C16));
        else EXPECT_EQ(s.pair, 0);
    }
}

}  // namespace
