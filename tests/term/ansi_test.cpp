#include "term/ansi.h"

#include <gtest/gtest.h>

#include "term_fixture.h"

namespace {

using termtest::Host;
using termtest::Pos;
using termtest::show;

class Ansi : public ::testing::Test {
protected:
    void SetUp() override { termtest::fresh_screen(screen); }
    Pos cursor() const { return screen.cursor(); }
    TermScreen screen{platform::screen()};
    Host host;
    AnsiInterp ansi{screen, host.io};
};

struct Case {
    std::string bytes;
    Pos cursor;
    uint8_t attr;
    std::string row1;  // start of row 1 afterwards
};

TEST_F(Ansi, Sequences) {
    const Case cases[] = {
        {"ab\x1b[2J", {1, 0}, 0x07, "  "},
        {"\x1b[5;10H", {5, 9}, 0x07, ""},
        {"\x1b[5;10f\x1b[H", {1, 0}, 0x07, ""},
        {"\x1b[99;99H", {24, 79}, 0x07, ""},
        {"\x1b[1;31m", {1, 0}, 0x0C, ""},
        {"\x1b[0m\x1b[31m", {1, 0}, 0x04, ""},
        {"\x1b[1m\x1b[32;44m", {1, 0}, 0x1A, ""},
        {"\x1b[44;8m", {1, 0}, 0x11, ""},       // 8: foreground = background
        {"\x1b[5;37;41m", {1, 0}, 0xC7, ""},
        {"\x1b[91m", {1, 0}, 0x0C, ""},           // bright colours: PC 8..15
        {"\x1b[97;44m", {1, 0}, 0x1F, ""},
        {"\x1b[90m", {1, 0}, 0x08, ""},
        {"\x1b[102m", {1, 0}, 0x27, ""},          // bright background: its normal shade
        {"\x1b[96;107m", {1, 0}, 0x7B, ""},
        {"\x1b[98m\x1b[108m\x1b[89m", {1, 0}, 0x07, ""},  // just outside: nothing
        {"\x1b[7m", {1, 0}, 0x70, ""},
        {"\x1b[4m", {1, 0}, 0x04, ""},            // underline colour 4 on colour
        {"\x1b[1m\x1b[m", {1, 0}, 0x07, ""},      // empty SGR is 0
        {"\x1b[1;;31m", {1, 0}, 0x04, ""},        // the empty middle one is 0: not bright
        {"\x1b[1234m", {1, 0}, 0x07, ""},         // a fourth digit: nothing
        {"\x1b[1;2;3;4;5;6m", {1, 0}, 0x07, ""},  // a sixth parameter: nothing
        {"\x1b[1;2;3;4;5m", {1, 0}, 0x8C, ""},    // five are fine: bold, underline, blink
        {"\x1bx", {1, 1}, 0x07, "x"},             // a lone ESC shows the next character
        {"\x1b[10Cx\x1b[3Dy", {1, 9}, 0x07, "        y x"},
        {"\x1b[5B\x1b[2A", {4, 0}, 0x07, ""},
        {"\x1b[0A", {1, 0}, 0x07, ""},
        {"\x1b[3;7H\x1b[s\x1b[H\x1b[u", {3, 6}, 0x07, ""},
        {"\x1b[?7hA", {1, 1}, 0x07, "A"},         // private modes are read and dropped
        {"\x1b[5;1\x1b[3;4H", {3, 3}, 0x07, ""},  // ESC inside starts a new sequence
        {"\x1b[5\rZ", {1, 1}, 0x07, "Z"},         // a control ends it unshown
        {"\x1b[5xZ", {1, 1}, 0x07, "Z"},          // an unknown final: nothing
        {"\x1b\xdb" "5;5H", {5, 4}, 0x07, ""},    // top bit cleared: 0xDB is "["
        {"\x1b[\x80" "3;3H", {3, 2}, 0x07, ""},   // NULs (and 0x80) inside skipped
        {"\xdb\xb2", {1, 2}, 0x07, "\xdb\xb2"},   // CP437 text as is
        // 256 and direct colours are read whole and dropped: never blink or bold.
        {"\x1b[38;5;196m", {1, 0}, 0x07, ""},
        {"\x1b[48;5;1;1m", {1, 0}, 0x0F, ""},
        {"\x1b[38;2;1;5;1m", {1, 0}, 0x07, ""},
        {"\x1b[31;38;5m", {1, 0}, 0x04, ""},      // cut short: the rest is the colour's
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(show(tc.bytes));
        termtest::fresh_screen(screen);
        AnsiInterp a(screen, host.io);
        host.send(a, tc.bytes);
        EXPECT_EQ(cursor(), tc.cursor);
        EXPECT_EQ(screen.attr(), tc.attr);
        EXPECT_EQ(rig::row_text(1, 0, static_cast<int>(tc.row1.size())), tc.row1);
        EXPECT_EQ(host.replies, "");
    }
}

TEST_F(Ansi, ClearAndErase) {
    for (int c = 0; c < 80; ++c)
        for (int r = 1; r <= 24; ++r) platform::screen().put(r, c, {'#', 0x07});
    host.send(ansi, "\x1b[44m\x1b[3;5H\x1b[K");
    EXPECT_EQ(rig::row_text(3, 0, 6), "####  ");
    EXPECT_EQ(rig::attr_at(3, 4), 0x07);  // erase uses the default attribute
    host.send(ansi, "\x1b[1K");
    EXPECT_EQ(rig::row_text(3, 0, 6), "      ");
    host.send(ansi, "\x1b[5;1H\x1b[2K\x1b[6;80H\x1b[J");
    EXPECT_EQ(rig::row_text(5), std::string(80, ' '));
    EXPECT_EQ(rig::row_text(6, 78, 2), "# ");
    EXPECT_EQ(rig::row_text(24, 0, 1), " ");
    host.send(ansi, "\x1b[2;2H\x1b[1J");
    EXPECT_EQ(rig::row_text(1, 0, 1), " ");
    EXPECT_EQ(rig::row_text(2, 0, 3), "  #");
    host.send(ansi, "\x1b[9J\x1b[9K");  // other values: nothing
    EXPECT_EQ(rig::row_text(2, 0, 3), "  #");
    host.send(ansi, "\x1b[2J");
    EXPECT_EQ(rig::row_text(2), std::string(80, ' '));
    EXPECT_EQ(rig::attr_at(2, 0), 0x17);  // the clear takes the current colours
    EXPECT_EQ(cursor(), (Pos{1, 0}));
}

TEST_F(Ansi, ResultsTellWhatIsText) {
    host.send(ansi, "a\x1b[1m\tb\r\n");
    // a, ESC (the sequence), TAB, b, CR, LF
    EXPECT_EQ(host.results, (std::vector<int>{1, 0, 0, 1, 1, 1}));
    EXPECT_TRUE(term_is_text(kTermText));
    EXPECT_FALSE(term_is_text(kTermTimedOut));
    EXPECT_FALSE(term_is_text(kTermNotText));
}

TEST_F(Ansi, TabColumns) {
    struct {
        int from, to;
    } cases[] = {{0, 8}, {7, 8}, {8, 16}, {71, 72}, {72, 79}, {79, 79}};
    for (auto tc : cases) {
        screen.set_cursor(3, tc.from);
        host.send(ansi, "\t");
        EXPECT_EQ(cursor(), (Pos{3, tc.to})) << "from " << tc.from;
    }
}

TEST_F(Ansi, TimeOutInsideASequenceReturns2AndDropsIt) {
    host.queue("\x1b[5;");
    host.pause();
    host.queue("5HX");
    host.run(ansi);
    EXPECT_EQ(host.results.front(), kTermTimedOut);
    // What came after the pause is plain text.
    EXPECT_EQ(rig::row_text(1, 0, 3), "5HX");
    host.results.clear();
    host.queue("\x1b");
    host.pause();
    host.run(ansi);
    EXPECT_EQ(host.results, (std::vector<int>{kTermTimedOut}));
}

TEST_F(Ansi, MonochromeIgnoresColours) {
    screen.set_monochrome(true);
    host.send(ansi, "\x1b[30m\x1b[41m");
    EXPECT_EQ(screen.attr(), 0x07);
    host.send(ansi, "\x1b[4m");
    EXPECT_EQ(screen.attr(), 0x01);
}

TEST_F(Ansi, BoldSurvivesBetweenSequences) {
    host.send(ansi, "\x1b[1m");
    host.send(ansi, "\x1b[34m");
    EXPECT_EQ(screen.attr(), 0x09);
    EXPECT_TRUE(ansi.bold());
}

TEST_F(Ansi, OverlongAndFloodsEndAndLeaveTheReaderFree) {
    // A host streaming parameter digits: the reader gives up after a bound.
    host.queue("\x1b[" + std::string(10000, '1') + "m");
    host.run(ansi);
    EXPECT_EQ(screen.attr(), 0x07);
    // An ESC flood (each pair shows the second ESC) ends with the bytes.
    host.send(ansi, std::string(5001, '\x1b'));
    host.send(ansi, "\x1b[2;2H");
    EXPECT_EQ(cursor(), (Pos{2, 1}));
    // Sequences that never end (each ESC "[" starts the next, NULs inside
    // one) are given up at their bound, so the receive pass gets the rest.
    for (const std::string& endless : {[] {
                                           std::string s;
                                           for (int i = 0; i < 5000; ++i) s += "\x1b[";
                                           return s;
                                       }(),
                                       "\x1b[" + std::string(10000, '\0')}) {
        host.queue(endless.substr(1));
        ansi.put(27);
        EXPECT_GE(host.pending.size() + kMaxSequenceBytes, endless.size() - 1);
        host.run(ansi);
    }
    host.send(ansi, "\x1b[3;3H");
    EXPECT_EQ(cursor(), (Pos{3, 2}));
}

}  // namespace
