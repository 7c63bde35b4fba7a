/*
 * Exercises the message boxes, the status text, the About box, the DOS shell, the monitor question
 * and the wait for text on a serial line. Boxes wait for a key, so the Msg fixture photographs the
 * screen from the idle hook and only then types the answer; the tests examine the picture after
 * the box has gone. Several tests also compare the screen cell by cell with a copy taken before,
 * to show that it was restored. The Shell and Monitor fixtures build on Msg and add their own
 * environment, while WaitText uses a serial port in memory.
 */
#include "ui/msg.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "settings/dirs.h"
#include "app/wiring.h"
#include "settings/setup.h"
#include "rig/tempdir.h"
#include "serial/com.h"
#include "serial/memory_line.h"
#include "serial/port_map.h"
#include "serial/port_map.h"
#include "ui_fixture.h"

namespace {

namespace sc = platform::scan;

class Msg : public uitest::UiTest {
protected:
    // The error box remembers where it was left, so its place is set anew for each test.
    // msg_build() has to come first, as the dialog it sets is used right after it.
    void SetUp() override {
        UiTest::SetUp();
        msg_build();
        msg_error_dialog()->row = 5;
        msg_error_dialog()->col = 20;
    }
    // Runs f with a snapshot hook: the first idle takes the picture, then
    // the given keys are typed.
    template <typename F>
    auto snapshot_then(std::vector<platform::Key> ks, F f) {
        // The picture is taken once, but the keys are typed at each idle call, so a box that needs
        // more than one round still gets them. The hook stays installed after f returns, which is
        // why ks is copied into it. A test that wants a second picture must clear taken first.
        platform::set_idle_hook([this, ks](uint64_t) {
            if (!taken) {
                shot = platform::screen();
                taken = true;
            }
            for (auto k : ks) rig::press(k);
        });
        return f();
    }
    platform::Screen shot;
    bool taken = false;
    std::string shot_row(int r, int c, int n) {
        std::string s;
        for (int i = 0; i < n; ++i) s.push_back(static_cast<char>(shot.at(r, c + i).ch));
        return s;
    }
};

TEST_F(Msg, ErrorBoxWidthsAndTextPlace) {
    // The box is 4 wider than its text, but at least 38: 10 characters give 38, 40 give 44 and 74
    // give 78. The text starts at width / 2 - length / 2, for instance 19 - 5 = 14 or 22 - 20 = 2.
    struct Case {
        std::string text;
        int width, text_col;
    } cases[] = {
        {"0123456789", 38, 14},
        {std::string(40, 'x'), 44, 2},
        {std::string(74, 'y'), 78, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.size());
        platform::Screen before = platform::screen();
        taken = false;
        snapshot_then({enter()}, [&] {
            msg_error(c.text.c_str());
            return 0;
        });
        // The width leaves out the two border columns, so the centred box starts at (80 - (width +
        // 2)) / 2. With 38 that is column 20, and the right border is at 20 + 38 + 1 = 59.
        int col = (78 - c.width) / 2;
        EXPECT_EQ(shot.at(5, col).ch, 218);
        EXPECT_EQ(shot.at(5, col + c.width + 1).ch, 191);
        EXPECT_EQ(shot_row(5 + 1 + 2, col + 1 + c.text_col, static_cast<int>(c.text.size())),
                  c.text);
        EXPECT_EQ(shot_row(5, col + 1 + (c.width - 7) / 2, 7), " Error ");
        // Ok centred: inside column w/2 - 4.
        EXPECT_EQ(shot_row(5 + 1 + 5, col + 1 + c.width / 2 - 4 + 1, 6), "  Ok  ");
        EXPECT_EQ(wn_open_count(), 0);
        for (int r = 0; r < 25; ++r)
            for (int k = 0; k < 80; ++k) ASSERT_EQ(platform::screen().at(r, k), before.at(r, k));
    }
}

TEST_F(Msg, OverLongErrorTextIsCutByTheWindow) {
    std::string text(100, 'z');
    // The two ends get letters of their own, so that the picture tells which part of the text was
    // kept.
    text[0] = 'A';
    text[99] = 'B';
    snapshot_then({esc()}, [&] {
        msg_error(text.c_str());
        return 0;
    });
    EXPECT_EQ(shot.at(5, 0).ch, 218);  // the widest box, at column 0
    EXPECT_EQ(shot.at(5, 79).ch, 191);
    EXPECT_EQ(shot.at(8, 0).ch, 179);   // borders intact
    EXPECT_EQ(shot.at(8, 79).ch, 179);
    // The centred text starts at 39 - 50 = -11, so characters 11 to 88 are visible. Neither A nor
    // B is among them: the text is cut at both ends and does not run over the borders.
    EXPECT_EQ(shot_row(8, 1, 78), std::string(78, 'z'));
    EXPECT_EQ(wn_open_count(), 0);
}

// The notice: its lines left-aligned from the first row, Ok centred below
// them, the widest lines cut by the box, the screen as it was afterwards.
TEST_F(Msg, NoticeShowsItsLinesThenOk) {
    // The width follows the longest line plus 4, kept between 38 and 78: 32 characters would give
    // 36 and so get 38, 50 give 54, and 90 stop at 78. The last case has more lines than a notice
    // shows.
    struct Case {
        std::vector<std::string> lines;
        int width;
    } cases[] = {
        {{"korvex.conf: 1 line was not used", "line 1: unknown key frob"}, 38},
        {{"short", std::string(50, 'x'), "y"}, 54},
        {{std::string(90, 'w')}, 78},
        {std::vector<std::string>(kNoticeLines + 4, "many"), 38},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lines.size());
        platform::Screen before = platform::screen();
        taken = false;
        snapshot_then({enter()}, [&] {
            msg_notice(" Notice ", c.lines);
            return 0;
        });
        const int n = std::min(static_cast<int>(c.lines.size()), kNoticeLines);
        // The box takes n + 7 rows with its borders. It opens on row 5 unless that would run off
        // the screen: with 14 lines it would start at 25 - 19 - 2 = 4 and end on row 24.
        const int top = std::min(5, 25 - (n + 5) - 2), col = (78 - c.width) / 2;
        EXPECT_EQ(shot.at(top, col).ch, 218);
        EXPECT_EQ(shot.at(top, col + c.width + 1).ch, 191);
        EXPECT_EQ(shot.at(top + n + 6, col).ch, 192);
        EXPECT_EQ(shot_row(top, col + 1 + (c.width - 8) / 2, 8), " Notice ");
        for (int i = 0; i < n; ++i) {
            // Two columns are kept free on either side, so in the widest box a line of 90
            // characters is cut to 74.
            const std::string want = c.lines[static_cast<size_t>(i)].substr(0, c.width - 4);
            EXPECT_EQ(shot_row(top + 2 + i, col + 3, static_cast<int>(want.size())), want) << i;
        }
        EXPECT_EQ(shot_row(top + n + 4, col + 1 + c.width / 2 - 4 + 1, 6), "  Ok  ");
        EXPECT_EQ(ran_dry, 0);
        EXPECT_EQ(wn_open_count(), 0);
        for (int r = 0; r < 25; ++r)
            for (int k = 0; k < 80; ++k) ASSERT_EQ(platform::screen().at(r, k), before.at(r, k));
    }
}

TEST_F(Msg, NoNoticeWithoutLines) {
    platform::Screen before = platform::screen();
    // The Enter is bait: it must still be waiting afterwards, which shows that no box was opened
    // to read it.
    rig::press(enter());
    msg_notice(" Notice ", {});
    EXPECT_TRUE(platform::console().key_waiting());
    for (int r = 0; r < 25; ++r)
        for (int k = 0; k < 80; ++k) ASSERT_EQ(platform::screen().at(r, k), before.at(r, k));
}

TEST_F(Msg, ErrorBoxAnswers) {
    for (auto k : {enter(), esc(), rig::alt('o')}) {
        rig::press(k);
        msg_error("x");
        EXPECT_EQ(ran_dry, 0);
        EXPECT_EQ(wn_open_count(), 0);
    }
}

TEST_F(Msg, ConfirmAnswers) {
    struct Case {
        std::vector<platform::Key> keys;
        int answer;
    } cases[] = {
        {{enter()}, 0},                       // Cancel has the focus
        {{rig::alt('o')}, 1},
        {{rig::alt('c')}, 0},
        {{esc()}, 0},
        {{shift_tab(), enter()}, 1},
        {{tab(), enter()}, 1},
    };
    // With two buttons, Tab and Shift-Tab both lead from Cancel to Ok, so either one followed by
    // Enter answers 1. Esc counts as Cancel.
    for (const auto& c : cases) {
        for (auto k : c.keys) rig::press(k);
        EXPECT_EQ(msg_confirm("Sure?"), c.answer);
        EXPECT_EQ(ran_dry, 0);
        EXPECT_EQ(wn_open_count(), 0);
    }
}

TEST_F(Msg, ConfirmOpensWhereTheErrorBoxWasLeft) {
    // Drag the error box by its top border from (5, 30) to (9, 36).
    mouse_press(5, 30);
    later(50, [] { mouse_move(9, 36); });
    later(100, [] { mouse_release(9, 36); });
    // The Enter comes after the button is released, so the box is closed at its new place.
    later(150, [] { rig::press(enter()); });
    msg_error("moved");
    // The drag went 4 rows down and 6 columns right, so the box moved from (5, 20) to (9, 26).
    EXPECT_EQ(msg_error_dialog()->row, 9);
    EXPECT_EQ(msg_error_dialog()->col, 26);
    taken = false;
    snapshot_then({esc()}, [] { return msg_confirm("here?"); });
    EXPECT_EQ(shot.at(9, 26).ch, 218);
    // The title is centred in the width of 38: (38 - 9) / 2 = 14 columns after the border.
    EXPECT_EQ(shot_row(9, 26 + 1 + 14, 9), " Warning ");
    // The error box keeps the row but centres its column again.
    taken = false;
    snapshot_then({esc()}, [] {
        msg_error("again");
        return 0;
    });
    EXPECT_EQ(shot.at(9, 20).ch, 218);
}

TEST_F(Msg, StatusMessageClearsAndCuts) {
    status_message("Alt-H for help");
    EXPECT_EQ(rig::row_text(0, 42, 14), "Alt-H for help");
    EXPECT_EQ(rig::attr_at(0, 42), attr_bar());
    // The shorter text must wipe out the rest of the longer one before it.
    status_message("Hi");
    EXPECT_EQ(rig::row_text(0, 42, 14), "Hi            ");
    // The area is 14 columns wide, 42 to 55. The text is cut after "lon", and column 56 stays
    // blank.
    status_message("a text far longer than the area");
    EXPECT_EQ(rig::row_text(0, 42, 15), "a text far lon ");
    EXPECT_EQ(rig::row_text(0, 56, 1), " ");
}

TEST_F(Msg, SetupSaveReportsThroughTheBoxes) {
    wire_program();
    EXPECT_EQ(setup_ui_hooks().error, &msg_error);
    ASSERT_NE(setup_ui_hooks().confirm_retry, nullptr);
    rig::press(rig::alt('o'));
    // The Alt-O queued above answers the question, so the hook must return 1 as the confirm box
    // does.
    EXPECT_EQ(setup_ui_hooks().confirm_retry(), 1);
    // A save into a directory that cannot be written says so.
    std::string keep = dirs().help_dir;
    dirs().help_dir = "/nonexistent-dir/for/korvex";
    setup_set_main_screen_up(true);
    snapshot_then({enter()}, [] {
        setup_save();
        return 0;
    });
    // The flag and the directory are shared with other tests and are put back before anything is
    // checked.
    setup_set_main_screen_up(false);
    dirs().help_dir = keep;
    std::string row(reinterpret_cast<const char*>(""));
    bool found = false;
    // Looks through all rows, so the test does not depend on where the box stands.
    for (int r = 0; r < 25; ++r) {
        std::string s;
        for (int c = 0; c < 80; ++c) s.push_back(static_cast<char>(shot.at(r, c).ch));
        if (s.find("Disk Write Protected") != std::string::npos) found = true;
    }
    EXPECT_TRUE(found);
    EXPECT_EQ(wn_open_count(), 0);
}

TEST_F(Msg, AboutBoxWithQuickHelp) {
    live().monitor_type = 2;
    com_set_port_spec(1, "modem");
    // Longer than the box can hold, to force the cut that is checked below.
    com_set_port_spec(2, "telnet:" + std::string(60, 'h') + ":23");
    set_display_adapter(Adapter::Vga);
    snapshot_then({enter()}, [] {
        about_box();
        return 0;
    });
    // Most places below are written as a centre minus half the length of the text, rounded down.
    // "Version 1.3.6" has 13 characters, hence 1 + 24 - 6; "Quick Help" has 10, hence 52 + 13 - 5
    // in the right-hand box.
    auto find = [&](const std::string& what, int r, int c) {
        return shot_row(r, c, static_cast<int>(what.size())) == what;
    };
    EXPECT_TRUE(find("Korvex (tm)", 3, 1 + 24 - 5));
    EXPECT_EQ(shot.at(3, 20).attr, 116);
    EXPECT_TRUE(find("Version 1.3.6", 5, 1 + 24 - 6));
    EXPECT_TRUE(find("Press Enter to Continue", 22, 1 + 24 - 11));
    // Which device each port is, cut short to fit the frame.
    EXPECT_TRUE(find("COM1: modem ", 13, 5));
    // The cut keeps 34 characters of the device and adds three dots: 7 for "telnet:" and 27 of the
    // 60 h. The blank at the end shows that the text stops short of the frame.
    EXPECT_TRUE(find("COM2: telnet:" + std::string(27, 'h') + "... ", 14, 5));
    // Port settings outlast the test, so both are cleared.
    com_set_port_spec(1, "");
    com_set_port_spec(2, "");
    EXPECT_TRUE(find("Quick Help", 3, 52 + 13 - 5));
    EXPECT_TRUE(find("ALT-H -", 5, 53));
    EXPECT_TRUE(find("Help", 5, 61));
    EXPECT_TRUE(find("\x11\xc4\xc4\xd9  -", 11, 53));
    EXPECT_TRUE(find("Mouse found in system", 18, 52 + 13 - 10));
    EXPECT_TRUE(find(" VGA in Color/Graphics mode", 19, 52 + 13 - 13));
    EXPECT_EQ(shot.at(5, 53).attr, 2);
    std::string mem = shot_row(20, 52, 27);
    EXPECT_NE(mem.find(" bytes available"), std::string::npos);
    EXPECT_EQ(wn_open_count(), 0);
    EXPECT_GT(dos_free_bytes(), 0u);
}

TEST_F(Msg, QuickHelpDisplayLines) {
    struct Case {
        int monitor;
        Adapter a;
        const char* line;
    } cases[] = {
        {2, Adapter::Ega, " EGA in Color/Graphics mode"},
        {2, Adapter::Cga, " CGA in Color/Graphics mode"},
        {3, Adapter::Hercules, "Hercules monitor"},
        {3, Adapter::Vga, "Monochrome monitor"},
        {4, Adapter::Vga, "LCD display"},
    };
    // The adapter's name appears for monitor type 2; with type 3 Hercules has a line of its own
    // and VGA is called monochrome.
    for (const auto& c : cases) {
        live().monitor_type = static_cast<int16_t>(c.monitor);
        set_display_adapter(c.a);
        // quick_help() returns with its window still open, so the screen can be read directly and
        // the caller has to close the window.
        wn_window* w = quick_help();
        ASSERT_NE(w, nullptr);
        std::string want = c.line;
        int col = 52 + 13 - static_cast<int>(want.size()) / 2;
        EXPECT_EQ(rig::row_text(19, col, static_cast<int>(want.size())), want);
        wn_close(w);
    }
    live().monitor_type = 2;
}

// Keeps COMSPEC, SHELL and the run hook as they were, since these tests change them for the whole
// process.
class Shell : public Msg {
protected:
    void SetUp() override {
        Msg::SetUp();
        saved_comspec_ = getenv_or("COMSPEC");
        saved_shell_ = getenv_or("SHELL");
        saved_run_ = shell_hooks().run;
    }
    void TearDown() override {
        restore("COMSPEC", saved_comspec_);
        restore("SHELL", saved_shell_);
        shell_hooks().run = saved_run_;
        Msg::TearDown();
    }
    // The leading "=" tells a variable that is set but empty, "=", from one that is not set, "".
    // restore() depends on this: it unsets for the empty string and otherwise skips the first
    // character.
    static std::string getenv_or(const char* n) {
        const char* v = std::getenv(n);
        return v ? std::string(1, '=') + v : std::string();
    }
    static void restore(const char* n, const std::string& v) {
        if (v.empty())
            unsetenv(n);
        else
            setenv(n, v.c_str() + 1, 1);
    }
    std::string saved_comspec_, saved_shell_;
    int (*saved_run_)(const char*) = nullptr;
};

TEST_F(Shell, NoInterpreterShowsTheErrorAndLeavesTheScreen) {
    unsetenv("COMSPEC");
    unsetenv("SHELL");
    rig::type("hello");
    while (!platform::console().queue_empty()) platform::console().read_key();
    // A cell with its own character and colour, so that the comparison at the end would notice a
    // screen that was merely cleared.
    platform::screen().put(10, 10, {'Q', 0x1E});
    platform::Screen before = platform::screen();
    snapshot_then({enter()}, [] {
        dos_shell();
        return 0;
    });
    // The 23 characters start at 38 / 2 - 23 / 2 = 19 - 11 = 8, both halves rounded down, after
    // the border at column 20.
    EXPECT_EQ(shot_row(8, 21 + 8, 23), "Cannot Load COMMAND.COM");
    for (int r = 0; r < 25; ++r)
        for (int k = 0; k < 80; ++k) ASSERT_EQ(platform::screen().at(r, k), before.at(r, k));
}

// Globals, because the run hook is a plain function pointer and its lambda cannot capture locals.
std::string g_ran_program;
std::string g_screen_row0;
bool g_cursor_shown = false;

TEST_F(Shell, RunsComspecWithTheScreenSavedAndRestored) {
    setenv("COMSPEC", "/bin/true", 1);
    // Stands in for the child process and notes what the child would find: the hint on row 0 and a
    // visible cursor. Both have to be undone after it returns.
    shell_hooks().run = [](const char* p) {
        g_ran_program = p;
        g_screen_row0 = rig::row_text(0, 0, 31);
        g_cursor_shown = !platform::screen().cursor_hidden();
        return 0;
    };
    // The marked cell and the hidden cursor are the state that dos_shell() must bring back.
    platform::screen().put(3, 3, {'Z', 0x4F});
    bios_hide_cursor();
    platform::Screen before = platform::screen();
    dos_shell();
    EXPECT_EQ(g_ran_program, "/bin/true");
    EXPECT_EQ(g_screen_row0, "Type EXIT to return to program.");
    EXPECT_TRUE(g_cursor_shown);
    for (int r = 0; r < 25; ++r)
        for (int k = 0; k < 80; ++k) ASSERT_EQ(platform::screen().at(r, k), before.at(r, k));
    EXPECT_TRUE(platform::screen().cursor_hidden());  // as it was
}

TEST_F(Shell, FallsBackToShellAndReportsAMissingProgram) {
    unsetenv("COMSPEC");
    // With COMSPEC unset the shell is taken from SHELL. The program does not exist and the run
    // hook is the real one, so the failed start has to end in the error box, which the snapshot's
    // Enter closes.
    setenv("SHELL", "/nonexistent/korvex-shell", 1);
    snapshot_then({enter()}, [] {
        dos_shell();
        return 0;
    });
    bool found = false;
    for (int r = 0; r < 25; ++r) {
        std::string s;
        for (int c = 0; c < 80; ++c) s.push_back(static_cast<char>(shot.at(r, c).ch));
        if (s.find("Cannot Load COMMAND.COM") != std::string::npos) found = true;
    }
    EXPECT_TRUE(found);
}

TEST_F(Shell, RealChildRunsAndReturns) {
    // The run hook is left alone here, so a real process is started; it ends at once and without
    // output.
    setenv("COMSPEC", "/bin/true", 1);
    dos_shell();
    EXPECT_EQ(wn_open_count(), 0);
    EXPECT_EQ(ran_dry, 0);  // no error box
}

class Monitor : public Msg {
protected:
    void SetUp() override {
        Msg::SetUp();
        // The setup file is written to the help directory, so the answers are saved in the
        // temporary one.
        dirs().help_dir = tmp.path();
        live().monitor_type = 3;
    }
    rig::TempDir tmp;
};

TEST_F(Monitor, AnswersSetTypeAndColoursAndSave) {
    // Letters count in either case. An x, or Enter with nothing typed, is refused and the question
    // stays open until a valid letter and Enter follow.
    struct Case {
        std::vector<platform::Key> keys;
        int type, fg, bg, hi;
        int chirped;
    } cases[] = {
        {{rig::ch('c'), enter()}, 2, 1, 7, 7, 0},
        {{rig::ch('L'), enter()}, 4, 0, 7, 0, 0},
        {{rig::ch('m'), enter()}, 3, 0, 7, 0, 0},
        {{rig::ch('x'), enter(), rig::ch('c'), enter()}, 2, 1, 7, 7, 1},
        {{enter(), esc(), rig::ch('M'), enter()}, 3, 0, 7, 0, 1},
    };
    for (const auto& c : cases) {
        // Makes a label that differs for each case: type 2 gives 200 without and 201 with a
        // refused answer.
        SCOPED_TRACE(c.type * 100 + c.chirped);
        // Removed first, so that the size checked below belongs to the file this case has saved.
        std::remove(tmp.file("kxsetup.dat").c_str());
        for (auto k : c.keys) rig::press(k);
        ask_monitor_type();
        // The answer must reach both the live settings and the setup record, and the colours
        // follow from the type.
        EXPECT_EQ(live().monitor_type, c.type);
        EXPECT_EQ(setup_record().monitor_type, c.type);
        EXPECT_EQ(setup_record().color_fg, c.fg);
        EXPECT_EQ(setup_record().color_bg, c.bg);
        EXPECT_EQ(setup_record().color_hilite, c.hi);
        EXPECT_EQ(tmp.read("kxsetup.dat").size(), kSetupSize);
        EXPECT_EQ(wn_open_count(), 0);
        EXPECT_EQ(ran_dry, 0);
    }
}

class WaitText : public uitest::UiTest {
protected:
    // The port is made a memory line before com_open() opens it. The far end is reset so that
    // nothing scheduled by an earlier test arrives, and its idle hook delivers the scheduled text
    // while the code under test waits.
    void SetUp() override {
        UiTest::SetUp();
        com_set_port_spec(1, "memory");
        far().reset();
        far().install_idle_hook();
        ASSERT_EQ(com_open(1, 'N', 1, 8, 96, 0, 0, 3, 0), 0);
    }
    void TearDown() override {
        com_close();
        UiTest::TearDown();
    }
    static serial::MemoryFar& far() { return serial::memory_far(1); }
};

TEST_F(WaitText, SplitTextAndNulBytesStillMatch) {
    far().after(100, [] { far().send("xxCON"); });
    // The length is given because a plain string would end at the NUL and lose "CT". Without the
    // NUL the two pieces join to "xxCONNECT", so the match has to span both deliveries.
    far().after(300, [] { far().send(std::string("NE\0CT", 5)); });
    far().after(500, [] { far().send("tail"); });
    EXPECT_EQ(wait_for_text("CONNECT", 5, true), 1);
    // The match ends with the last byte received, and "tail" is not due until 500.
    EXPECT_EQ(com_rx_count(), 0);
    // What follows the match stays for the next reader.
    platform::idle_for(300);
    EXPECT_EQ(com_rx_count(), 4);
}

TEST_F(WaitText, TimeOutAndEsc) {
    far().after(100, [] { far().send("nothing useful"); });
    uint64_t t0 = platform::millis();
    EXPECT_EQ(wait_for_text("OK", 2, true), 0);
    // The time is counted in timer ticks, 18 to the second: 2 seconds are 36 ticks of about 54.9
    // ms, which is 1977 ms and not 2000.
    EXPECT_EQ(platform::millis() - t0, 1977u);  // 36 ticks
    // Esc comes before the text and ends the wait with 0, because the last argument is true. With
    // false, as in the last call, Esc does not end the wait and the text is still found.
    far().after(100, [] { rig::press(rig::key(platform::scan::Esc)); });
    far().after(200, [] { far().send("OK"); });
    EXPECT_EQ(wait_for_text("OK", 5, true), 0);
    far().after(100, [] { rig::press(rig::key(platform::scan::Esc)); });
    far().after(200, [] { far().send("OK"); });
    EXPECT_EQ(wait_for_text("OK", 5, false), 1);
}

}  // namespace
