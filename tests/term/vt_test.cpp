/*
 * Feeds byte strings to a VtInterp and checks what they cause: cursor moves, cells and attributes
 * on the screen, replies to the host, printed bytes, mode flags and the result of each call. The
 * fixture joins one TermScreen, a recording Host and one interpreter; tests that loop over a table
 * wipe the shared screen and then reset the interpreter or build a new one, so that no case
 * inherits another's state. Expected positions count rows from 1 and columns from 0, while the
 * sequences count both from 1. A CSI sequence is read to its end within the call that got its ESC,
 * but a string such as an OSC stays open across calls.
 */
#include "term/vt.h"

#include <gtest/gtest.h>

#include "term_fixture.h"

namespace {

using termtest::Host;
using termtest::Pos;
using termtest::show;

// For newline and wrap, 1 means on and 2 means off; mode 1 starts in ANSI and mode 2 in VT52. Tab
// stops are columns counted from 1, so stop 9 puts the cursor in column 8.
VtSettings settings(int mode = 1, int newline = 2, int wrap = 1) {
    VtSettings s;
    s.mode = mode;
    s.newline = newline;
    s.wraparound = wrap;
    s.underline_color = 1;
    s.tab_count = 2;
    s.tab_stops[0] = 9;
    s.tab_stops[1] = 17;
    return s;
}

class Vt : public ::testing::Test {
protected:
    void SetUp() override {
        termtest::fresh_screen(screen);
        vt.reset(1, 0, settings(), "");
    }
    // Does not wipe the screen. A test that needs blank rows calls fresh_screen first.
    void reset(int vt102, const VtSettings& s = settings(), const char* answerback = "") {
        vt.reset(1, vt102, s, answerback);
    }
    void send(const std::string& b) { host.send(vt, b); }
    Pos cursor() const { return screen.cursor(); }
    TermScreen screen{platform::screen()};
    Host host;
    // Members are initialised in the order they are declared, and this one takes both screen and
    // host.io, so it has to stay below them.
    VtInterp vt{screen, host.io};
};

struct Case {
    int vt102;
    std::string bytes;
    Pos cursor;
    std::string replies;
};

TEST_F(Vt, CursorAndReplies) {
    // A \x escape takes in every hex digit that follows, so an ESC before 7, 8, B, C, D, E or c is
    // a literal of its own; M is no hex digit and can be joined on. With region 3 to 20 and origin
    // mode on, row 3 of a CUP is screen row 3 + 3 - 1 = 5 and is reported as 3 again. A cursor
    // above the region is reported as row 1. VT52 addresses are offset by 32: % (37) gives 5,
    // which is row 6, and * (42) gives column 10.
    const Case cases[] = {
        {0, "\x1b[5;10H", {5, 9}, ""},
        {0, "\x1b[H", {1, 0}, ""},
        {0, "\x1b[99;99f", {24, 79}, ""},
        {0, "\x1b[5;1H\x1b[6n", {5, 0}, "\x1b[5;1R"},
        {0, "\x1b[3;20r\x1b[?6h\x1b[6n", {3, 0}, "\x1b[1;1R"},
        {0, "\x1b[3;20r\x1b[?6h\x1b[3;1H\x1b[6n", {5, 0}, "\x1b[3;1R"},
        {0, "\x1b[3;20r\x1b[?6h\x1b[99;1H", {24, 0}, ""},  // clamped to the area
        {0, "\x1b[3;20r\x1b[?6h\b\x1b[6n", {2, 79}, "\x1b[1;80R"},  // above the region
        {0, "\x1b[3;20r\x1b[?6h\x1b[?6l", {1, 0}, ""},
        {0, "\x1b[5n", {1, 0}, "\x1b[0n"},
        {0, "\x1b[c", {1, 0}, "\x1b[?1;0c"},
        {0, "\x1b[0c", {1, 0}, "\x1b[?1;0c"},
        {1, "\x1b[c", {1, 0}, "\x1b[?6c"},
        {1, "\x1b[1c", {1, 0}, ""},
        {0, "\x1b[?15n", {1, 0}, ""},                  // printer status: VT102 only
        {1, "\x1b[?15n", {1, 0}, "\x1b[?10n"},
        {0, "\x1b[10;10H\x1b[3A\x1b[2D\x1b[B\x1b[C", {8, 8}, ""},
        {0, "\x1b[10;10H\x1b[0A\x1b[0D", {9, 8}, ""},
        {0, "\x1b[5;10r\x1b[7;1H\x1b[9A\x1b[9B", {10, 0}, ""},
        {0, "\x1b[5;3r\x1b[7;7H\x1b[6n", {7, 6}, "\x1b[7;7R"},  // bad region ignored
        {0, "\x1b[5;25r\x1b[7;7H\x1b[9B", {16, 6}, ""},  // bad region: whole area
        {0, "\x1b[10;10H\x1b" "7\x1b[H\x1b" "8", {10, 9}, ""},
        {0, "\x1b[10;80Hab", {11, 1}, ""},             // wrap at once
        {0, "\x1b[?7l\x1b[10;80Hab", {10, 79}, ""},    // no wrap: overwritten
        {0, "\x1b[10;10H\x1b" "E", {11, 0}, ""},
        {0, "\x1b[10;10H\x1b" "D", {11, 9}, ""},
        {0, "\x1b[10;10H\x1bM", {9, 9}, ""},
        {0, "\x1b[10;10H\x1b" "c", {1, 0}, ""},
        {0, "\x1b[10;10H\x1b[2J", {10, 9}, ""},
        {0, "\x1b[10;10H\x1b[?3h", {1, 0}, ""},
        {0, "\x05", {1, 0}, ""},                       // empty answerback: nothing
        {0, "\x1b[?2l\x1bZ", {1, 0}, "\x1b/Z"},
        {0, "\x1b[?2l\x1bY%*\x1b<\x1b[6n", {6, 10}, "\x1b[6;11R"},
        {0, "\x1b[?2l\x1bY  \x1b" "B\x1b" "C\x1b" "C\x1b" "D", {2, 1}, ""},
        {0, "\x1b[?2l\x1bY\x7f\x7f", {1, 0}, ""},       // DEL in Y args skipped; times out
        {0, "\x1b[1234H\x1b[6n", {1, 0}, "\x1b[1;1R"},  // fourth digit: no move
        {0, "\x1b[5;\x18" "H", {1, 1}, ""},            // CAN ends it, H is text
        {0, "\x1b[5;\x1b[3;3H", {3, 2}, ""},           // ESC inside a CSI
        {0, "\x1b[5\r;5H", {5, 4}, ""},                // CR executed inside
        {0, "\x9b" "5;5H", {1, 3}, ""},                // 8-bit CSI: top bit cleared = ESC 5 ...
        {0, "\x1b\xdb" "4;4H", {4, 3}, ""},            // ... and 0xDB is "["
        {0, "\x1b[", {1, 0}, ""},                      // cut short
        {1, "\x1b[5n\x1b[6n", {1, 0}, "\x1b[0n\x1b[1;1R"},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(show(tc.bytes));
        termtest::fresh_screen(screen);
        // A new Host and interpreter for each case keep modes, tab stops and replies from leaking
        // into the next. The screen is the fixture's, which is why cursor() below still sees the
        // result.
        Host h;
        VtInterp v(screen, h.io);
        v.reset(1, tc.vt102, settings(), "");
        h.send(v, tc.bytes);
        EXPECT_EQ(cursor(), tc.cursor);
        EXPECT_EQ(h.replies, tc.replies);
    }
}

TEST_F(Vt, NewLineModeTurnsCrAndLfIntoBoth) {
    reset(0, settings(1, 1));
    send("\x1b[5;5Hab\r");
    EXPECT_EQ(cursor(), (Pos{6, 0}));
    send("\x1b[5;5H\n");
    EXPECT_EQ(cursor(), (Pos{6, 0}));
    // With the mode off LF moves down and keeps the column: row 5 column 4 becomes row 6 column 4.
    send("\x1b[20l\x1b[5;5H\n");
    EXPECT_EQ(cursor(), (Pos{6, 4}));
    // VT (0x0b) acts as a line feed, so the mode adds the carriage return here too.
    send("\x1b[20h\x1b[5;5H\x0b");
    EXPECT_EQ(cursor(), (Pos{6, 0}));
}

TEST_F(Vt, ResultsSayWhatIsCaptured) {
    // Twelve characters and controls would suggest more entries, but a whole escape sequence
    // yields one result, 0. Plain text, CR, LF and BS give 1; TAB, BEL and the last q, which is
    // drawn as a graphic, give 0.
    send("a\x1b[m\r\n\b\t\x07q\x1b(0q");
    EXPECT_EQ(host.results, (std::vector<int>{1, 0, 1, 1, 1, 0, 0, 1, 0, 0}));
}

TEST_F(Vt, SpecialGraphics) {
    send("\x1b(0q");
    EXPECT_EQ(platform::screen().at(1, 0).ch, 196);
    send("\x0eq");  // G1, still ASCII
    EXPECT_EQ(platform::screen().at(1, 1).ch, 'q');
    // G1 becomes graphics while SO is in force, so q is 0xC4. SI goes back to G0, which is still
    // graphics, so a is 0xB1, until ESC ( B makes G0 ASCII again for the last q.
    send("\x1b)0q\x0f" "a\x1b(Bq");
    EXPECT_EQ(rig::row_text(1, 0, 5), "\xc4q\xc4\xb1q");
    // The 32 codes from _ to ~ are the translated range, and shown[i] is the cell expected for
    // rx[i]: q is at index 18, hence 196. The ^ sent after them lies just below the range and must
    // come through unchanged.
    const std::string rx = "_`abcdefghijklmnopqrstuvwxyz{|}~";
    const uint8_t shown[] = {' ', 4,   177, 'H', 'F', 'C', 'L', 248, 241, 'N', 'V',
                             217, 191, 218, 192, 197, 196, 196, 196, 196, '_', 195,
                             180, 193, 194, 179, 243, 242, 227, 216, 156, 250};
    send("\x1b[2;1H\x1b(0" + rx + "^\x1b(B");
    for (size_t i = 0; i < rx.size(); ++i)
        EXPECT_EQ(platform::screen().at(2, static_cast<int>(i)).ch, shown[i]) << rx[i];
    EXPECT_EQ(platform::screen().at(2, 32).ch, '^');
    // Special graphics in column 79 without wrap stay there.
    send("\x1b[?7l\x1b(0\x1b[3;80Hqq");
    EXPECT_EQ(cursor(), (Pos{3, 79}));
    // Save and restore take the set in use and its designation.
    send("\x1b(B\x1b" "7\x1b(0\x1b" "8q");
    EXPECT_EQ(platform::screen().at(3, 79).ch, 'q');
}

TEST_F(Vt, VT52GraphicsAreNotTranslated) {
    // Graphics are designated while still in ANSI mode, so this checks that entering VT52 mode
    // stops the translation of a set already in use.
    send("\x1b(0\x1b[?2lq");
    EXPECT_EQ(platform::screen().at(1, 0).ch, 'q');
}

TEST_F(Vt, TabStops) {
    // The second ESC H at the same column adds nothing, and the new stop is put in order between 9
    // and 17.
    send("\x1b[1;13H\x1bH\x1bH");
    ASSERT_EQ(vt.tab_count(), 3);
    EXPECT_EQ(vt.tab(0), 9);
    EXPECT_EQ(vt.tab(1), 13);
    EXPECT_EQ(vt.tab(2), 17);
    send("\r\t");
    EXPECT_EQ(cursor(), (Pos{1, 8}));
    send("\t");
    EXPECT_EQ(cursor(), (Pos{1, 12}));
    // The first tab reaches stop 17, column 16. No stop lies beyond it, so the second goes to the
    // last column.
    send("\t\t");
    EXPECT_EQ(cursor(), (Pos{1, 79}));
    // The second clear finds no stop at column 13 and must leave its neighbours alone.
    send("\x1b[1;13H\x1b[g\x1b[1;13H\x1b[0g");
    EXPECT_EQ(vt.tab_count(), 2);
    send("\x1b[3g\r\t");
    EXPECT_EQ(cursor(), (Pos{1, 79}));
    send("\x1b" "c");  // the setup's stops come back
    EXPECT_EQ(vt.tab_count(), 2);
    // Tries 40 different columns, among them the 9 and 17 already set. Stops beyond kMaxTabs are
    // refused, so the loop reaches the limit as long as kMaxTabs is at most 40.
    for (int c = 0; c < 40; ++c) send("\x1b[1;" + std::to_string(c + 1) + "H\x1bH");
    EXPECT_EQ(vt.tab_count(), VtInterp::kMaxTabs);
}

TEST_F(Vt, ModesAndTerminalReset) {
    send("\x1b[?1h\x1b=\x1b[4h\x1b[?4h\x1b[18h\x1b[19h\x1b[?7l\x1b[5;10r\x1b[1m");
    EXPECT_TRUE(vt.cursor_keys());
    EXPECT_TRUE(vt.keypad_app());
    EXPECT_TRUE(vt.insert());
    EXPECT_TRUE(vt.print_ff());
    EXPECT_TRUE(vt.print_extent());
    EXPECT_FALSE(vt.wrap());
    send("\x1b[2h\x1b[12h\x1b[12l");  // accepted, no effect
    EXPECT_TRUE(vt.ansi());
    send("\x1b[4l");
    EXPECT_FALSE(vt.insert());
    // Modes are turned on just before ESC c so that the reset has something to undo. Wraparound
    // ends up off although the setup has it on, whereas the tab stops do come back from the setup.
    send("\x1b[?7h\x1b[20h\x1b[4h\x1b" "c");
    EXPECT_FALSE(vt.cursor_keys());
    EXPECT_FALSE(vt.keypad_app());
    EXPECT_FALSE(vt.print_ff());
    EXPECT_FALSE(vt.print_extent());
    EXPECT_FALSE(vt.wrap());
    EXPECT_FALSE(vt.newline_mode());
    EXPECT_TRUE(vt.insert());  // a terminal reset leaves insert mode
    EXPECT_EQ(screen.attr(), screen.default_attr());
    EXPECT_EQ(screen.region(), (RowSpan{1, 24}));
}

TEST_F(Vt, ResetTakesTheSetup) {
    // The stops go in as 30, 10, 10, 900 and come out as 10, 30: sorted, without the duplicate and
    // without the one off the screen.
    VtSettings s = settings(2, 1, 2);
    s.tab_count = 4;
    s.tab_stops[0] = 30;
    s.tab_stops[1] = 10;
    s.tab_stops[2] = 10;
    s.tab_stops[3] = 900;  // a bad stop from a damaged file is dropped
    reset(1, s, "hello");
    EXPECT_FALSE(vt.ansi());
    EXPECT_TRUE(vt.newline_mode());
    EXPECT_FALSE(vt.wrap());
    EXPECT_TRUE(vt.vt102());
    ASSERT_EQ(vt.tab_count(), 2);
    EXPECT_EQ(vt.tab(0), 10);
    EXPECT_EQ(vt.tab(1), 30);
    // The setup's underline_color is 1, and underlining is shown as that colour in the low three
    // bits of the attribute.
    screen.underline_on();
    EXPECT_EQ(screen.attr() & 7, 1);
    send("\x05");
    EXPECT_EQ(host.replies, "hello");
}

TEST_F(Vt, WrapAndInsert) {
    // The text starts in column 77, so c fills column 79 and the cursor stays on it. The d then
    // goes to column 0 of row 4 and leaves the cursor in column 1.
    send("\x1b[3;78Habc");
    EXPECT_EQ(rig::row_text(3, 77, 3), "abc");
    EXPECT_EQ(cursor(), (Pos{3, 79}));  // the last-column flag: the wrap waits
    send("d");
    EXPECT_EQ(rig::row_text(4, 0, 1), "d");
    EXPECT_EQ(cursor(), (Pos{4, 1}));
    send("\x1b[?7l\x1b[5;78Habc");
    EXPECT_EQ(rig::row_text(5, 77, 3), "abc");
    EXPECT_EQ(cursor(), (Pos{5, 79}));
    // Insert mode shifts the row (VT102 only); column 79 is lost.
    send("\x1b[?7h\x1b[6;1H0123456789\x1b[6;80HZ\x1b[4h\x1b[6;3HXY");
    EXPECT_EQ(rig::row_text(6, 0, 12), "01XY456789  ");  // VT100: insert mode has no effect
    EXPECT_EQ(rig::row_text(6, 79, 1), "Z");
    termtest::fresh_screen(screen);
    reset(1);
    // X and Y go in at column 2 and push the rest right by two: 01 23456789 becomes 01XY23456789.
    // The Z in column 79 falls off the end, and blanks from columns 76 and 77 take the last two
    // places.
    send("\x1b[6;1H0123456789\x1b[6;80HZ\x1b[4h\x1b[6;3HXY");
    EXPECT_EQ(rig::row_text(6, 0, 12), "01XY23456789");
    EXPECT_EQ(rig::row_text(6, 78, 2), "  ");
}

TEST_F(Vt, Vt102EditingAndErase) {
    reset(1);
    // Each row is filled with its own letter, a for row 1 up to x for row 24, so that a moved line
    // can be told by its letter.
    for (int r = 1; r <= 24; ++r)
        for (int c = 0; c < 80; ++c)
            platform::screen().put(r, c, {static_cast<uint8_t>('a' + r - 1), 0x07});
    platform::screen().put(2, 5, {'X', 0x70});
    // Deleting two characters at column 2 brings the X from column 5 to column 3, while its 0x70
    // attribute stays at column 5.
    send("\x1b[2;3H\x1b[2P");
    EXPECT_EQ(rig::row_text(2, 0, 4), "bbbX");
    EXPECT_EQ(rig::attr_at(2, 3), 0x07);  // characters move, attributes stay
    EXPECT_EQ(rig::attr_at(2, 5), 0x70);
    EXPECT_EQ(rig::row_text(2, 78, 2), "  ");
    send("\x1b[2;79H\x1b[2P");           // column + n past 79: nothing
    EXPECT_EQ(rig::row_text(2, 78, 1), " ");
    // Inserting two lines at row 6 of region 4 to 20 blanks rows 6 and 7, moves f from row 6 to
    // row 8 and r from row 18 to row 20. The s and t lines are pushed out at the bottom margin;
    // row 21 lies outside and keeps its u.
    send("\x1b[4;20r\x1b[6;5H\x1b[2L");
    EXPECT_EQ(cursor(), (Pos{6, 4}));
    EXPECT_EQ(rig::row_text(5, 0, 1) + rig::row_text(6, 0, 1) + rig::row_text(7, 0, 1) +
                  rig::row_text(8, 0, 1) + rig::row_text(20, 0, 1) + rig::row_text(21, 0, 1),
              "e  fru");
    // Deleting three lines drops the two blanks and f, so g comes up to row 6 and r goes from row
    // 20 to row 17. Rows 18 to 20 are left blank.
    send("\x1b[6;5H\x1b[3M");
    EXPECT_EQ(cursor(), (Pos{6, 4}));
    EXPECT_EQ(rig::row_text(6, 0, 1) + rig::row_text(17, 0, 1) + rig::row_text(18, 0, 1) +
                  rig::row_text(20, 0, 1) + rig::row_text(21, 0, 1),
              "gr  u");
    send("\x1b[22;1H\x1b[L\x1b[M");  // below the region: nothing
    EXPECT_EQ(rig::row_text(22, 0, 1), "v");
    send("\x1b[1;1H\x1b[L");         // above the region: nothing
    EXPECT_EQ(rig::row_text(1, 0, 1), "a");
    // Both erases take in the cursor's own cell: 1K clears columns 0 to 4 of row 23, and K clears
    // columns 76 to 79 of row 24.
    send("\x1b[23;5H\x1b[1K\x1b[24;77H\x1b[K");
    EXPECT_EQ(rig::row_text(23, 0, 6), "     w");
    EXPECT_EQ(rig::row_text(24, 75, 5), "x    ");
}

TEST_F(Vt, Vt100HasNoVt102Editing) {
    platform::screen().put(2, 0, {'a', 0x07});
    platform::screen().put(2, 1, {'b', 0x07});
    // A VT100 still reads these sequences to their end. Were P or L treated as text, it would
    // overwrite the a at the cursor.
    send("\x1b[2;1H\x1b[P\x1b[L");
    EXPECT_EQ(rig::row_text(2, 0, 2), "ab");
}

// 256 and direct colours, either form, are read whole: their numbers are
// never taken for attributes (5 blink, 1 bold, 4 underline, 7 reverse).
TEST_F(Vt, ColourSubParametersAreNeverAttributes) {
    screen.set_default_attr(0x07);
    // From 0x07, bold adds 0x08, blink adds 0x80 and underline gives 0x01. The last case shows
    // where a colour stops: 38;5;1 is one colour, and the 5 after it is a real blink, giving 0x87.
    const std::pair<const char*, uint8_t> cases[] = {
        {"\x1b[38;5;196m", 0x07},  {"\x1b[48;5;5m", 0x07},      {"\x1b[38;2;5;1;4m", 0x07},
        {"\x1b[38:5:196;1m", 0x0F}, {"\x1b[1;48:2:7:4:5m", 0x0F}, {"\x1b[38:2::5:1:7m", 0x07},
        {"\x1b[4:3m", 0x01},        {"\x1b[58;5;7m", 0x07},      {"\x1b[38;5;1;5m", 0x87},
    };
    for (const auto& [bytes, attr] : cases) {
        SCOPED_TRACE(show(bytes));
        for (int vt102 : {0, 1}) {
            reset(vt102);
            // Clears what the previous case left in the attribute, since the expected values
            // assume a start from 0x07.
            screen.attr_normal();
            send(bytes);
            EXPECT_EQ(screen.attr(), attr);
        }
    }
}

// OSC strings (a title, a link) and the other strings are read to BEL or
// ST and dropped; a string with neither ends after kMaxString bytes.
TEST_F(Vt, StringsAreDropped) {
    const std::pair<std::string, std::string> cases[] = {
        {"\x1b]0;user@host: ~\x07$ ", "$ "},
        {"\x1b]2;title\x1b\\ok", "ok"},
        {"\x1b]8;;http://x/\x1b\\link\x1b]8;;\x1b\\.", "link."},
        {"\x1b]52;c;?\x07-", "-"},                  // a clipboard read: refused, unanswered
        {"\x1bP1$r0m\x1b\\+", "+"},                  // DCS
        {"\x1b]0;a\x18" "b", "b"},                   // CAN ends it
        {"\x1b_apc\x1b[1;3Hx", "  x"},                // ESC ends it and starts the next
        {"\x1bPdcs\x07still\x1b\\y", "y"},            // BEL ends only an OSC
    };
    for (const auto& [bytes, row] : cases) {
        SCOPED_TRACE(show(bytes));
        termtest::fresh_screen(screen);
        reset(1);
        send(bytes);
        // Reads one cell more than the expected text and wants it blank, so a string byte that
        // leaked out after the text would show up.
        EXPECT_EQ(rig::row_text(1, 0, static_cast<int>(row.size()) + 1), row + " ");
        EXPECT_FALSE(vt.in_string());
        EXPECT_EQ(host.replies, "");
    }
    // Nothing of a string is text; a decoded character inside it is dropped too.
    termtest::fresh_screen(screen);
    // The loop below checks all the results in the list, so those of the cases above, which
    // include printed text, have to go first.
    host.results.clear();
    send("\x1b]0;t");
    EXPECT_EQ(vt.put_cell(0xDB), kTermNotText);
    send("\x07");
    for (int r : host.results) EXPECT_EQ(r, kTermNotText);
    // Unterminated: bounded.
    send("\x1b]");  // the string's bytes are those after ESC ]
    // Inside a string each byte is a put() of its own. After kMaxString - 1 of them the string is
    // still open; one more closes it, and the following Z is text again.
    for (int i = 0; i < VtInterp::kMaxString - 1; ++i) vt.put('t');
    EXPECT_TRUE(vt.in_string());
    vt.put('t');
    EXPECT_FALSE(vt.in_string());
    send("Z");
    EXPECT_EQ(rig::row_text(1, 0, 2), "Z ");
}

TEST_F(Vt, Attributes) {
    screen.set_default_attr(0x07);
    // 0x89 is blink 0x80, bold 0x08 and the underline colour 1, which replaces the 7 of the
    // foreground.
    send("\x1b[1;4;5m");
    EXPECT_EQ(screen.attr(), 0x89);
    // Parameters are applied from left to right: 0 first drops the three attributes, then 7 swaps
    // 0x07 into 0x70.
    send("\x1b[0;7m");
    EXPECT_EQ(screen.attr(), 0x70);
    send("\x1b[31;42m\x1b[m");  // colours are not VT sequences
    EXPECT_EQ(screen.attr(), 0x07);
}

TEST_F(Vt, PrinterControllerAutoPrintAndPrintScreen) {
    reset(1);
    // The text goes to the printer alone, but CR and LF move the cursor as well, which is why the
    // cd sent next lands in row 2.
    send("\x1b[5iab\r\n");
    EXPECT_TRUE(vt.print_ctrl());
    EXPECT_EQ(host.printed, "ab\r\n");
    EXPECT_EQ(rig::row_text(1, 0, 2), "  ");  // not shown
    send("\x1b[4i\x1b[?5icd\x1b[?4ie");
    EXPECT_EQ(host.printed, "ab\r\ncd");
    EXPECT_EQ(rig::row_text(2, 0, 3), "cde");
    host.printed.clear();
    send("\x1b[3;5r\x1b[0i");
    // A printed row is 80 cells plus CR LF, 82 bytes, and by default a screen print covers just
    // the region, here rows 3 to 5.
    EXPECT_EQ(host.printed.size(), 3u * 82u);
    EXPECT_EQ(host.printed.substr(0, 4), "    ");
    host.printed.clear();
    // Mode 19 widens the print to the whole area and mode 18 adds one form feed at the end. Offset
    // 82 below is the start of row 2.
    send("\x1b[19h\x1b[18h\x1b[i");
    EXPECT_EQ(host.printed.size(), 24u * 82u + 1u);
    EXPECT_EQ(host.printed.back(), '\f');
    EXPECT_EQ(host.printed.substr(82, 3), "cde");
    host.printed.clear();
    // Prints the cursor's line by itself, padded to 80 cells.
    send("\x1b[2;1H\x1b[?1i");
    EXPECT_EQ(host.printed, "cde" + std::string(77, ' ') + "\r\n");
    // A printer that fails turns the printer modes off.
    host.printer_state = platform::kPrinterOutOfPaper;
    send("\x1b[?15n");
    EXPECT_EQ(host.replies, "\x1b[?11n");
    // The mode is entered first; it is the x failing to print that turns it off again.
    send("\x1b[5ix");
    EXPECT_FALSE(vt.print_ctrl());
    send("\x1b[?5iy");
    EXPECT_FALSE(vt.auto_print());
}

TEST_F(Vt, PrinterSequencesNeedVt102) {
    send("\x1b[5iab");
    EXPECT_FALSE(vt.print_ctrl());
    EXPECT_EQ(host.printed, "");
    EXPECT_EQ(rig::row_text(1, 0, 2), "ab");
}

TEST_F(Vt, TimeOutInsideASequence) {
    host.queue("\x1b[5;");
    // The pause makes the read inside the sequence time out. What was collected is dropped, so the
    // 5H that arrives later is plain text and moves nothing.
    host.pause();
    host.queue("5HX");
    host.run(vt);
    EXPECT_EQ(host.results.front(), kTermTimedOut);
    EXPECT_EQ(rig::row_text(1, 0, 3), "5HX");
}

TEST_F(Vt, HostileBytesSendOnlyListedReplies) {
    // Every byte value after ESC and after ESC "[" with every final: only
    // DSR, DA and the VT52 identify reply, nothing else.
    for (int f = 0; f < 256; ++f) {
        for (const char* intro : {"\x1b", "\x1b[", "\x1b[?", "\x1b[6", "\x1b[15"}) {
            termtest::fresh_screen(screen);
            Host h;
            VtInterp v(screen, h.io);
            // Runs as a VT102 so that the printer sequences are live, and with an answerback so
            // that an ENQ within a sequence shows up as ab.
            v.reset(1, 1, settings(), "ab");
            // Appending a char rather than a C string lets the zero byte be sent too.
            h.send(v, std::string(intro) + static_cast<char>(f));
            const std::string& r = h.replies;
            bool listed = r.empty() || r == "\x1b[0n" || r == "\x1b[?6c" || r == "\x1b[1;1R" ||
                          r == "\x1b[?10n" || r == "\x1b[?11n" || r == "ab" || r == "\x1b[1;3R" ||
                          r == "\x1b[1;2R";
            EXPECT_TRUE(listed) << show(intro) << " " << f << " -> " << show(r);
        }
    }
}

// A sequence that never ends (controls, NULs, DELs or ESCs inside it) is
// given up at its bound, so the receive pass gets the bytes back; the
// controls inside are executed all the same.
TEST_F(Vt, ASequenceThatNeverEndsIsGivenUpAtItsBound) {
    // The 10000-byte strings use the count constructor because a literal converted to std::string
    // would end at its first NUL.
    const struct {
        const char* what;
        int vt102;
        VtSettings s;
        std::string after_esc;
        size_t enqs;  // ENQs among the bytes, each answered
    } cases[] = {
        {"ENQ after ENQ", 1, settings(), std::string(10000, '\x05'), 10000},
        {"ESC after ESC", 1, settings(), std::string(10000, '\x1b'), 0},
        {"CSI and ESC after ESC", 0, settings(), "[" + std::string(10000, '\x1b'), 0},
        {"NULs inside a CSI", 1, settings(), "[" + std::string(10000, '\0'), 0},
        {"DELs inside a CSI", 1, settings(), "[" + std::string(10000, '\x7f'), 0},
        {"VT52: ENQ after ENQ", 0, settings(2), std::string(10000, '\x05'), 10000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        termtest::fresh_screen(screen);
        Host h;
        VtInterp v(screen, h.io);
        v.reset(1, c.vt102, c.s, "ab");
        // The bytes are queued before the ESC is put, since that one call fetches the rest of its
        // sequence from the host. It may take at most kMaxSequenceBytes, and the others must still
        // be pending when it returns.
        h.queue(c.after_esc);
        v.put(27);
        EXPECT_GE(h.pending.size() + kMaxSequenceBytes, c.after_esc.size());
        h.run(v);
        // The answerback ab is two bytes, so 10000 ENQs make 20000, whether they were met inside
        // the sequence or after it was given up.
        EXPECT_EQ(h.replies.size(), 2 * c.enqs);
    }
}

struct KeyCase {
    std::string before;  // sequences from the host first
    uint8_t scan;
    std::string sent;
};

TEST_F(Vt, Keys) {
    // VT52 mode overrides application cursor keys: after ?1h and ?2l, left sends ESC D. Keypad
    // digits in application mode are the letter p plus the digit, so 5 becomes u, after ESC O in
    // ANSI mode and after ESC ? in VT52 mode.
    const KeyCase cases[] = {
        {"", 72, "\x1b[A"},
        {"", 80, "\x1b[B"},
        {"", 77, "\x1b[C"},
        {"", 75, "\x1b[D"},
        {"\x1b[?1h", 72, "\x1bOA"},
        {"\x1b[?2l", 72, "\x1b" "A"},
        {"\x1b[?1h\x1b[?2l", 75, "\x1b" "D"},
        {"", 83, "\x7f"},
        {"", 104, "\x1bOP"},
        {"", 107, "\x1bOS"},
        {"\x1b[?2l", 105, "\x1bQ"},
        {"", 124, "5"},
        {"\x1b=", 124, "\x1bOu"},
        {"\x1b=\x1b[?2l", 129, "\x1b?p"},
        {"", 129, "0"},
        {"", 128, "9"},
        {"\x1b=", 120, "\x1bOq"},
        {"", 130, "-"},
        {"\x1b=", 130, "\x1bOm"},
        {"", 30, ","},
        {"\x1b=", 30, "\x1bOl"},
        {"", 45, "."},
        {"\x1b=", 45, "\x1bOn"},
        {"", 131, "\r"},
        {"\x1b=", 131, "\x1bOM"},
        {"\x1b=\x1b>", 131, "\r"},
        // Home, Ins, End, PgUp, PgDn as a Linux host's vt102 terminfo knows them.
        {"", 71, "\x1b[1~"},
        {"", 82, "\x1b[2~"},
        {"", 79, "\x1b[4~"},
        {"", 73, "\x1b[5~"},
        {"\x1b[?1h", 81, "\x1b[6~"},
        {"\x1b[?2l", 81, ""},  // a VT52 has none
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(show(tc.before) + " key " + std::to_string(tc.scan));
        termtest::fresh_screen(screen);
        Host h;
        VtInterp v(screen, h.io);
        v.reset(1, 0, settings(), "");
        h.send(v, tc.before);
        // 0 means the key was taken, even where nothing is sent, as for PgDn in VT52 mode. A key
        // that is not the terminal's returns 1.
        EXPECT_EQ(v.key(tc.scan), 0);
        EXPECT_EQ(h.replies, tc.sent);
    }
    EXPECT_EQ(vt.key(59), 1);  // F1 is not a terminal key
    EXPECT_EQ(vt.key(60), 1);
    EXPECT_EQ(host.replies, "");
}

TEST_F(Vt, PrinterKeys) {
    reset(1);
    // The same key switches auto print on and off, and neither press sends anything to the host.
    EXPECT_EQ(vt.key(108), 0);
    EXPECT_TRUE(vt.auto_print());
    EXPECT_EQ(vt.key(108), 0);
    EXPECT_FALSE(vt.auto_print());
    send("\x1b[3;5r");
    EXPECT_EQ(vt.key(109), 0);  // the whole area whatever the extent mode
    EXPECT_EQ(host.printed.size(), 24u * 82u);
    EXPECT_EQ(host.replies, "");
}

// Vt52 as an emulation is not among the active ones. The VT52 keys tested above belong to a VT100
// that the host has switched with ?2l.
TEST(VtKeys, ActiveForVt100AndVt102Only) {
    EXPECT_FALSE(vt_keys_active(Emulation::Ansi));
    EXPECT_FALSE(vt_keys_active(Emulation::Tty));
    EXPECT_TRUE(vt_keys_active(Emulation::Vt100));
    EXPECT_FALSE(vt_keys_active(Emulation::Vt52));
    EXPECT_TRUE(vt_keys_active(Emulation::Vt102));
    EXPECT_FALSE(vt_keys_active(Emulation::Fax));
}

}  // namespace
