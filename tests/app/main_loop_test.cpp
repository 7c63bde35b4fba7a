#include <gtest/gtest.h>

#include "app/main_loop.h"
#include "app/menu_tree.h"
#include "ui/menu.h"
#include "ui/wn.h"
#include "app/ports.h"
#include "settings/setup.h"
#include "settings/views.h"
#include "platform/clock.h"
#include "term/context.h"
#include "rig/program.h"
#include "serial/com.h"
#include "term/capture.h"
#include "ui/fsel.h"
#include "term/linebuf.h"
#include "term/scr.h"
#include "term/vt.h"

namespace {

using rig::Program;

int cursor_col() { return term_screen().cursor().col; }

int cursor_row() { return term_screen().cursor().row; }

TEST(ReceivePass, TextAppearsAtTheCursor) {
    Program p;
    p.host_sends("Hello\r\nWorld");
    // Host text starts on row 2 in a new Program, which is why the later tests read their first
    // line from there; row 0 holds the menu bar.
    EXPECT_EQ(rig::row_text(2, 0, 5), "Hello");
    EXPECT_EQ(rig::row_text(3, 0, 5), "World");
    EXPECT_EQ(cursor_row(), 3);
    EXPECT_EQ(cursor_col(), 5);
    EXPECT_EQ(term::context().last_rx, 'd');
}

TEST(ReceivePass, TabGoesToTheNextTtyColumn) {
    // Stops lie 8 columns apart, but the last is column 79, not 80: from 71 the cursor goes to 72,
    // from 72 to 79, and at 79 it stays without wrapping.
    struct Case {
        int from, to;
    } cases[] = {{0, 8}, {7, 8}, {8, 16}, {71, 72}, {72, 79}, {78, 79}, {79, 79}};
    for (const auto& c : cases) {
        Program p;
        scr_set_cursor(5, c.from);
        p.host_sends("\t");
        EXPECT_EQ(cursor_col(), c.to) << "from " << c.from;
        EXPECT_EQ(rig::row_text(5), std::string(80, ' '));  // TAB is not displayed
    }
}

TEST(ReceivePass, BackspaceAtColumnZeroIsDropped) {
    Program p;
    scr_set_cursor(5, 0);
    p.host_sends("\b");
    EXPECT_EQ(cursor_row(), 5);  // not moved to the row above
    EXPECT_EQ(cursor_col(), 0);
}

TEST(ReceivePass, DestructiveBackspaceBlanksTheCell) {
    for (int destructive : {0, 1}) {
        Program p;
        live().destructive_bs = static_cast<uint8_t>(destructive);
        // After "ab" the cursor is at column 2, and the backspace takes it to column 1, on the b.
        // The setting decides whether that b is blanked; the cursor ends at column 1 either way.
        p.host_sends("ab\b");
        EXPECT_EQ(rig::row_text(2, 0, 2), destructive ? "a " : "ab");
        EXPECT_EQ(cursor_col(), 1);
    }
}

TEST(ReceivePass, FaxBehavesAsTty) {
    Program p;
    live().emulation = 5;
    p.host_sends("x\ty");
    // The tab moves from column 1 to column 8, so seven blanks separate x and y, just as in TTY.
    EXPECT_EQ(rig::row_text(2, 0, 10), "x       y ");
}

TEST(ReceivePass, ALongBurstIsDrainedInOnePass) {
    Program p;
    std::string burst;
    for (int i = 0; i < 3000; ++i) burst += static_cast<char>('a' + i % 26);
    // The bytes are put on the line without running the program, so the single main_pass below has
    // all 3000 waiting and must leave none for a second pass.
    p.far().send(burst);
    EXPECT_TRUE(main_pass());
    EXPECT_EQ(com_rx_count(), 0);
}

TEST(ReceivePass, FeedsTheLineBufferAndCapture) {
    Program p;
    ASSERT_TRUE(cap_open(p.dir().file("cap.txt")));
    scr_set_cursor(5, 0);
    p.host_sends("\bab\r\ncd");  // the BS at column 0 is neither stored nor captured
    cap_close();
    EXPECT_EQ(p.dir().read("cap.txt"), "ab\r\ncd");
    int len = 0;
    // The newest line sits at index 199 and older ones below it. The text ends in an unfinished
    // "cd", so that is 199 and the completed "ab" is 198.
    EXPECT_STREQ(lb_line_text(198, &len), "ab");
    EXPECT_STREQ(lb_line_text(199, &len), "cd");
}

// A received TAB is kept in the line buffer and the capture as the blanks
// it moved the cursor over, in every emulation.
TEST(ReceivePass, TabIsKeptAsTheBlanksItMovedOver) {
    struct Case {
        int emulation, from_col;
        const char* host;
        const char* kept;
    } cases[] = {
        {1, 0, "a\tb\r\n", "a       b"},  {0, 0, "a\tb\r\n", "a       b"},
        {2, 0, "a\tb\r\n", "a       b"},  {4, 0, "\tx\r\n", "        x"},
        {1, 0, "\tx\r\n", "        x"},  {0, 0, "ab\t\tc\r\n", "ab              c"},
        {1, 75, "\tz\r\n", "    z"},     // TTY's last tab: column 79
        {0, 79, "\tz\r\n", "z"},         // nowhere to go: nothing kept
    };
    for (const auto& c : cases) {
        Program p;
        live().emulation = static_cast<int16_t>(c.emulation);
        // The reset comes after the emulation is set and before any host text, so the interpreter
        // starts clean in the emulation under test.
        vt_reset_live();
        ASSERT_TRUE(cap_open(p.dir().file("cap.txt")));
        scr_set_cursor(5, c.from_col);
        p.host_sends(c.host);
        cap_close();
        SCOPED_TRACE(std::string(c.host) + " in emulation " + std::to_string(c.emulation));
        // The count of blanks follows the cursor's movement: "ab" then two tabs goes from 2 to 8
        // to 16, giving 14 blanks, and a tab from column 75 stops at 79, giving 4.
        EXPECT_EQ(p.dir().read("cap.txt"), std::string(c.kept) + "\r\n");
        int len = 0;
        // The host text ends with CR LF here, so the line being checked is one above the newest,
        // at 198.
        EXPECT_EQ(std::string(lb_line_text(198, &len)), c.kept);
    }
}

// A UTF-8 host in VT102: the example split into two reads at every byte
// boundary draws the same cells; ANSI keeps the bytes as CP437.
TEST(ReceivePass, Utf8HostSplitAtEveryByte) {
    const std::string text = "h\xc3\xa9llo \xe2\x94\x80";
    // The text is 10 bytes long, so there are 11 cuts. A cut at 2 parts the two bytes of the é,
    // cuts at 8 and 9 fall inside the three-byte line character, and 0 and 10 leave one half
    // empty.
    for (size_t cut = 0; cut <= text.size(); ++cut) {
        Program p;
        live().emulation = 4;
        live().vt102 = 1;
        vt_reset_live();
        p.host_sends(text.substr(0, cut));
        p.host_sends(text.substr(cut));
        EXPECT_EQ(rig::row_text(2, 0, 8), "h\x82llo \xc4 ") << cut;
    }
    Program p;
    live().emulation = 0;
    p.host_sends(text);
    // Without decoding, each of the 10 bytes takes a cell of its own, so the row equals the raw
    // text.
    EXPECT_EQ(rig::row_text(2, 0, static_cast<int>(text.size())), text);
}

// Nothing dropped from a capture: a UTF-8 host's text is kept as the
// host's own bytes (a character the screen cannot show too), a CP437
// host's as UTF-8 through the console's table.
TEST(ReceivePass, CaptureKeepsEveryCharacterAsUtf8) {
    const std::string utf8 = "h\xc3\xa9llo w\xc3\xb6rld \xe2\x94\x80\xe2\x94\x82\xe2\x94\x8c\xe2\x94\x90 \xe2\x82\xac";
    struct Case {
        int emulation;
        std::string host, kept;
    } cases[] = {
        {4, utf8 + "\r\n", utf8 + "\r\n"},
        {0, "\xda\xc4\xbf h\x82\r\n", "\xe2\x94\x8c\xe2\x94\x80\xe2\x94\x90 h\xc3\xa9\r\n"},
    };
    for (const auto& c : cases) {
        Program p;
        live().emulation = static_cast<int16_t>(c.emulation);
        live().vt102 = 1;
        vt_reset_live();
        ASSERT_TRUE(cap_open(p.dir().file("cap.txt")));
        // Split inside a sequence too.
        p.host_sends(c.host.substr(0, 2));
        p.host_sends(c.host.substr(2));
        cap_close();
        EXPECT_EQ(p.dir().read("cap.txt"), c.kept) << c.emulation;
    }
}

// Backspace sends BS, or DEL with the switch on.
TEST(Typing, BackspaceSendsDelWithTheSwitch) {
    for (bool del : {false, true}) {
        Program p;
        set_backspace_sends_del(del);
        rig::press(platform::Key{8, platform::scan::Backspace});
        p.run();
        EXPECT_EQ(p.sent(), del ? "\x7f" : "\x08");
    }
}

TEST(Typing, InTheHostsCharacterSet) {
    struct Case {
        int emulation;
        const char* sent;
    } cases[] = {{4, "\xc3\xa9"}, {2, "\xc3\xa9"}, {0, "\x82"}, {1, "\x82"}};
    // The key arrives as the CP437 byte 0x82. The VT emulations send it as the two UTF-8 bytes,
    // while ANSI and TTY send the single byte unchanged.
    for (const auto& c : cases) {
        Program p;
        live().emulation = static_cast<int16_t>(c.emulation);
        vt_reset_live();
        p.user_types("\x82");  // é on the PC keyboard
        EXPECT_EQ(p.sent(), c.sent) << c.emulation;
    }
}

TEST(Typing, GoesOutOnTheLine) {
    struct Case {
        int emulation, vt_newline, cr_to_crlf;
        const char* sent;
    } cases[] = {
        {1, 2, 0, "a\r"},
        {1, 2, 1, "a\r\n"},
        {2, 1, 0, "a\r\n"},  // VT100 new line mode
        {4, 1, 0, "a\r\n"},  // VT102 new line mode
        {3, 1, 0, "a\r"},    // VT52 has no new line mode
        {2, 2, 0, "a\r"},
    };
    // Two separate settings can add the LF to Enter: cr_to_crlf, shown here with TTY, and new line
    // mode, which counts in VT100 and VT102. A vt_newline of 1 turns that mode on and 2 leaves it
    // off.
    for (const auto& c : cases) {
        Program p;
        live().emulation = static_cast<int16_t>(c.emulation);
        live().vt_newline = static_cast<int16_t>(c.vt_newline);
        live().cr_to_crlf = static_cast<uint8_t>(c.cr_to_crlf);
        vt_reset_live();
        p.user_types("a\r");
        EXPECT_EQ(p.sent(), c.sent) << c.emulation << " " << c.vt_newline << " " << c.cr_to_crlf;
    }
}

TEST(Typing, LocalEchoShowsWhatIsTyped) {
    Program p;
    live().local_echo = 1;
    live().cr_to_crlf = 1;
    p.user_types("hi\rx");
    EXPECT_EQ(rig::row_text(2, 0, 2), "hi");
    // With both settings on, the echoed Enter moves to the start of the next row, so x lands at
    // row 3, column 0.
    EXPECT_EQ(rig::row_text(3, 0, 1), "x");
}

TEST(Typing, NoEchoByDefault) {
    Program p;
    p.user_types("hi");
    EXPECT_EQ(rig::row_text(2, 0, 2), "  ");
    EXPECT_EQ(p.sent(), "hi");
}

TEST(AltKey, LoneAltOpensTheBarOnFile) {
    Program p;
    platform::console().push_alt_tap();
    rig::press(rig::key(platform::scan::Down));  // pulls File down
    rig::type("c");                              // Capture Text
    rig::press(rig::key(platform::scan::Esc));   // nothing chosen in its file dialog
    p.run();
    EXPECT_FALSE(menu_latch().alt_latch);
    EXPECT_EQ(menu_state().last_command, command(Cmd::CaptureText));
    EXPECT_TRUE(platform::console().queue_empty());
    EXPECT_EQ(wn_open_count(), 1);
}

TEST(AltKey, AltWithALetterDoesNotReopenTheBar) {
    Program p;
    rig::press(rig::alt('e'), true);
    rig::press(rig::key(platform::scan::Esc));
    rig::press(rig::key(platform::scan::Esc));
    // All the keys are queued before the run. Afterwards neither latch may be set, or the Alt that
    // came with the letter would count as a lone tap and open the bar again.
    p.run();
    EXPECT_FALSE(menu_latch().menu_requested);
    EXPECT_FALSE(menu_latch().alt_latch);
    EXPECT_EQ(wn_open_count(), 1);  // only the terminal window
}

TEST(InitString, GoesOutAtOnceWithoutPacingAtAnySpeed) {
    // The virtual clock moves only while the program waits: the string and
    // its CR go out without a wait before it or between its bytes, at
    // 38400 baud too, so the screen is ready at once.
    for (int baud : {384, 96}) {
        Program p;
        live().baud_code = static_cast<int16_t>(baud);
        std::snprintf(live().init_string, sizeof live().init_string, "ATZ");
        uint64_t t0 = platform::millis();
        send_init_string();
        EXPECT_EQ(p.sent(), "ATZ\r");
        EXPECT_EQ(platform::millis() - t0, 0u) << "baud code " << baud;
    }
}

}  // namespace

namespace {

TEST(ReceivePass, DispatchesByTheLiveEmulation) {
    // The TTY row shows the escape sequence itself, six cells with the ab. In the VT100 row the
    // cursor stands at column 2 after ab, and the report counts columns from 1, hence 3.
    struct Case {
        int emulation;
        const char* host;
        const char* row2;     // first 6 cells of row 2
        const char* replied;  // what the program answered
    } cases[] = {
        {1, "\x1b[2Jab", "\x1b[2Jab", ""},   // TTY shows everything
        {0, "\x1b[1;31mab", "ab    ", ""},    // ANSI colours
        {2, "ab\x1b[6n", "ab    ", "\x1b[2;3R"},  // VT100 cursor report (screen row 2 is line 2)
        {4, "\x1b[c", "      ", "\x1b[?6c"},      // VT102 identifies itself
    };
    for (const auto& c : cases) {
        Program p;
        live().emulation = static_cast<int16_t>(c.emulation);
        live().vt102 = c.emulation == 4;
        vt_reset_live();
        p.host_sends(c.host);
        EXPECT_EQ(rig::row_text(2, 0, 6), c.row2) << c.emulation;
        EXPECT_EQ(p.sent(), c.replied) << c.emulation;
    }
}

TEST(ReceivePass, CapturesOnlyWhatTheInterpreterCallsText) {
    Program p;
    live().emulation = 2;
    vt_reset_live();
    ASSERT_TRUE(cap_open(p.dir().file("cap.txt")));
    p.host_sends("\x1b[1mbold\x1b[m plain\r\n");
    cap_close();
    // The bold sequences change attributes and reach neither the text nor the file; the line end
    // is kept.
    EXPECT_EQ(p.dir().read("cap.txt"), "bold plain\r\n");
}

TEST(ReceivePass, ASequenceCutByTheTimeoutIsNotCaptured) {
    for (int emulation : {0, 2}) {
        Program p;
        live().emulation = static_cast<int16_t>(emulation);
        vt_reset_live();
        ASSERT_TRUE(cap_open(p.dir().file("cap.txt")));
        p.host_sends("ab\x1b");  // the host stops in the middle of a sequence
        // The c must arrive as plain text. Were the ESC still pending, the two would be read
        // together as one sequence and the c would be missing from the file.
        p.host_sends("cd\r\n");
        cap_close();
        EXPECT_EQ(p.dir().read("cap.txt"), "abcd\r\n") << emulation;
    }
}

TEST(Keys, TerminalKeysInVtEmulations) {
    struct Case {
        int emulation;
        const char* host_first;
        platform::Key key;
        const char* sent;
    } cases[] = {
        {2, "", rig::key(platform::scan::Up), "\x1b[A"},
        {2, "\x1b[?1h", rig::key(platform::scan::Up), "\x1bOA"},
        {4, "\x1b=", rig::key(platform::scan::Alt1 + 4), "\x1bOu"},  // Alt-5, application keypad
        {2, "", rig::key(platform::scan::Alt1 + 4), "5"},
        {3, "", rig::key(platform::scan::Up), ""},  // VT52 emulation: extended keys send nothing
        {1, "", rig::key(platform::scan::Up), ""},
        {2, "\x1b=", platform::Key{'7', 71}, "\x1bOw"},  // the PC keypad's 7
        {1, "", platform::Key{'7', 71}, "7"},
        // Del is DEL everywhere; PgDn is ESC [ 6 ~ in VT102 (less pages on).
        {1, "", rig::key(platform::scan::Del), "\x7f"},
        {0, "", rig::key(platform::scan::Del), "\x7f"},
        {4, "", rig::key(platform::scan::Del), "\x7f"},
        {4, "", rig::key(platform::scan::PgDn), "\x1b[6~"},
        {1, "", rig::key(platform::scan::PgDn), ""},
    };
    for (const auto& c : cases) {
        Program p;
        live().emulation = static_cast<int16_t>(c.emulation);
        vt_reset_live();
        p.host_sends(c.host_first);
        p.sent();
        rig::press(c.key);
        p.run();
        EXPECT_EQ(p.sent(), c.sent) << c.emulation << " scan " << int(c.key.scan);
    }
}

}  // namespace

namespace {

TEST(MenuCommands, ClearScreenBlanksTheTerminal) {
    Program p;
    p.host_sends("some text\r\nmore");
    const std::string bar = rig::row_text(0);
    rig::press(rig::alt('e'), true);
    rig::type("c");
    p.run();
    EXPECT_EQ(rig::row_text(2), std::string(80, ' '));
    EXPECT_EQ(rig::row_text(3), std::string(80, ' '));
    // Clearing homes the cursor to row 1, the first row below the bar, not to row 2 where the text
    // began.
    EXPECT_EQ(cursor_row(), 1);
    EXPECT_EQ(cursor_col(), 0);
    EXPECT_EQ(rig::row_text(0), bar);  // the bar stays
}

TEST(MenuCommands, CaptureTextTogglesWithItsCheckMark) {
    Program p;
    rig::press(rig::alt('f'), true);
    rig::type("c");
    rig::type("session.txt\r");  // the name in its file dialog
    p.run();
    EXPECT_TRUE(cap_is_on());
    EXPECT_TRUE(menu_tree_checked(Cmd::CaptureText));
    p.host_sends("logged\r\n");
    rig::press(rig::alt('f'), true);
    rig::type("c");
    p.run();
    EXPECT_FALSE(cap_is_on());
    EXPECT_FALSE(menu_tree_checked(Cmd::CaptureText));
    EXPECT_EQ(p.dir().read("session.txt"), "logged\r\n");
}

}  // namespace
