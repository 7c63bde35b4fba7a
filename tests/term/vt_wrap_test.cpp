// The VT emulations' last-column flag and the normal-rendition fill of
// scrolled-in lines, against the ANSI interpreter's immediate wrap.
#include <gtest/gtest.h>

#include "term/ansi.h"
#include "term/vt.h"
#include "term_fixture.h"

namespace {

using termtest::Host;
using termtest::Pos;
using termtest::show;

const std::string kFullLine(80, 'x');

class VtWrap : public ::testing::Test {
protected:
    void SetUp() override {
        termtest::fresh_screen(screen);
        reset(1, 1);
    }
    void reset(int vt102, int wrap) {
        VtSettings s;
        s.wraparound = wrap;
        vt.reset(1, vt102, s, "");
    }
    void send(const std::string& b) { host.send(vt, b); }
    TermScreen screen{platform::screen()};
    Host host;
    VtInterp vt{screen, host.io};
};

TEST_F(VtWrap, FullLineThenCrLfLeavesNoBlankLine) {
    send("\x1b[1;1H" + kFullLine + "\r\nnext");
    EXPECT_EQ(rig::row_text(1, 0, 80), kFullLine);
    EXPECT_EQ(rig::row_text(2, 0, 4), "next");
    EXPECT_EQ(screen.cursor(), (Pos{2, 4}));
}

TEST_F(VtWrap, TheWrapComesWithTheNextPrintable) {
    send("\x1b[1;1H" + kFullLine);
    EXPECT_EQ(screen.cursor(), (Pos{1, 79}));
    EXPECT_TRUE(screen.wrap_pending());
    send("\x1b[1m");  // SGR keeps the flag
    EXPECT_TRUE(screen.wrap_pending());
    send("y");
    EXPECT_EQ(rig::row_text(2, 0, 1), "y");
    EXPECT_EQ(screen.cursor(), (Pos{2, 1}));
    // At the region's bottom the wrap scrolls; the last line is written whole.
    send("\x1b[24;1H" + kFullLine);
    EXPECT_EQ(rig::row_text(24, 0, 80), kFullLine);
    EXPECT_EQ(rig::row_text(1, 0, 1), "x");  // nothing scrolled yet
    send("z");
    EXPECT_EQ(rig::row_text(23, 0, 80), kFullLine);
    EXPECT_EQ(rig::row_text(24, 0, 1), "z");
}

// Each of these, sent with the flag set, clears it: the next printable then
// lands where the action left the cursor.
TEST_F(VtWrap, ActionsThatClearTheFlag) {
    struct Case {
        std::string action;
        Pos printed_at;  // where the "#" after it goes
    };
    const Case cases[] = {
        {"\r", {5, 0}},          {"\n", {6, 79}},         {"\b", {5, 78}},
        {"\t", {5, 79}},         {"\x1b[A", {4, 79}},     {"\x1b[C", {5, 79}},
        {"\x1b[5;80H", {5, 79}}, {"\x1b[K", {5, 79}},     {"\x1b[J", {5, 79}},
        {"\x1b[1K", {5, 79}},    {"\x1b[?7h", {5, 79}},   {"\x1b[4l", {5, 79}},
        {"\x1b" "D", {6, 79}},   {"\x1b" "8", {1, 0}},    {"\x1b[P", {5, 79}},
        {"\x1b[?6l", {1, 0}},
    };
    for (const Case& c : cases) {
        termtest::fresh_screen(screen);
        reset(1, 1);
        send("\x1b[5;1H" + kFullLine + c.action + "#");
        EXPECT_EQ(rig::row_text(c.printed_at.row, c.printed_at.col, 1), "#") << show(c.action);
        EXPECT_EQ(rig::row_text(6, 0, 1), c.printed_at.row == 6 && c.printed_at.col == 0 ? "#" : " ")
            << show(c.action);
    }
}

TEST_F(VtWrap, WraparoundOffOverwritesTheLastColumn) {
    reset(0, 2);
    send("\x1b[3;79Habcd");
    EXPECT_EQ(rig::row_text(3, 78, 2), "ad");
    EXPECT_EQ(screen.cursor(), (Pos{3, 79}));
    EXPECT_FALSE(screen.wrap_pending());
    // Turned on with the cursor on the last column: the flag is not set by
    // the mode change, so the next printable still overwrites first.
    send("\x1b[?7he");
    EXPECT_EQ(rig::row_text(3, 79, 1), "e");
    EXPECT_TRUE(screen.wrap_pending());
}

TEST_F(VtWrap, InsertModeShiftsTheNewRow) {
    send("\x1b[6;1Habc\x1b[4h\x1b[5;80HxZ");
    EXPECT_EQ(rig::row_text(5, 79, 1), "x");
    EXPECT_EQ(rig::row_text(6, 0, 4), "Zabc");
}

TEST_F(VtWrap, SpecialGraphicsWrapTheSameWay) {
    send("\x1b(0\x1b[2;1H" + std::string(80, 'q') + "\r\n");
    EXPECT_EQ(rig::row_text(2, 79, 1), std::string(1, static_cast<char>(196)));
    EXPECT_EQ(screen.cursor(), (Pos{3, 0}));
}

// Lines scrolled in take normal rendition, not the current attribute
// (tmux's reverse status line must not paint the new row).
TEST_F(VtWrap, ScrolledInLinesTakeNormalRendition) {
    const uint8_t normal = screen.default_attr();
    struct Case {
        const char* what;
        std::string bytes;
        int blank_row;
    };
    const Case cases[] = {
        {"LF at the bottom", "\x1b[24;1H\x1b[7m\n", 24},
        {"wrap at the bottom", "\x1b[24;1H\x1b[7m" + kFullLine + "y", 24},
        {"IND", "\x1b[24;1H\x1b[7m\x1b" "D", 24},
        {"NEL", "\x1b[24;1H\x1b[7m\x1b" "E", 24},
        {"RI at the top", "\x1b[1;1H\x1b[7m\x1b" "M", 1},
        {"IL", "\x1b[3;1H\x1b[7m\x1b[L", 3},
        {"DL", "\x1b[3;1H\x1b[7m\x1b[M", 24},
    };
    for (const Case& c : cases) {
        termtest::fresh_screen(screen);
        reset(1, 1);
        send(c.bytes);
        EXPECT_EQ(rig::attr_at(c.blank_row, 40), normal) << c.what;
        EXPECT_EQ(screen.attr(), 0x70) << c.what;  // the current attribute is kept
    }
}

TEST(AnsiWrap, AnsiKeepsTheImmediateWrapAndTheCurrentFill) {
    TermScreen screen{platform::screen()};
    termtest::fresh_screen(screen);
    Host host;
    AnsiInterp ansi{screen, host.io};
    host.send(ansi, "\x1b[1;1H" + kFullLine);
    EXPECT_EQ(screen.cursor(), (Pos{2, 0}));
    EXPECT_FALSE(screen.wrap_pending());
    host.send(ansi, "\x1b[24;1H\x1b[44m\n");
    EXPECT_EQ(rig::attr_at(24, 40), 0x17);  // ANSI art relies on the coloured fill
}

}  // namespace
