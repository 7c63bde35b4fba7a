// The real program in tmux with a scripted host on a pty: Terminal Options
// switches to VT102 with local echo, VT100/102 Setup sets a tab stop,
// Color Setup changes the menu bar's colours; all saved and back after a
// restart.
#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <sstream>
#include <string>
#include <thread>

#include "e2e/e2e_common.h"
#include "e2e/tmux.h"
#include "rig/pty_peer.h"
#include "rig/tempdir.h"

namespace {

// The first line of the pane with its attributes, as capture-pane -e gives it.
std::string row0_escapes(e2e::Tmux& tm) {
    std::istringstream in(tm.screen_escapes());
    std::string line;
    std::getline(in, line);
    return line;
}

// The row where "A" then a TAB then "B" landed, and the column of B.
int column_of_b(e2e::Tmux& tm) {
    std::istringstream in(tm.screen());
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("A ", 0) == 0 && line.find('B') != std::string::npos) return static_cast<int>(line.find('B'));
    return -1;
}

// What a restart must find again: VT102 answering, local echo, the tab stop.
void expect_terminal_setup(e2e::Tmux& tm, rig::PtyPeer& host, const std::string& typed) {
    host.send("\033[c");
    EXPECT_NE(host.receive(3000, "\033[?6c").find("\033[?6c"), std::string::npos) << "DA reply";
    host.send("\033[6n");
    const std::string cpr = host.receive(3000, "R");
    EXPECT_TRUE(std::regex_search(cpr, std::regex("\033\\[[0-9]+;[0-9]+R"))) << "CPR reply";
    tm.text(typed);
    EXPECT_TRUE(tm.wait_for(typed)) << tm.screen();
    EXPECT_NE(host.receive(2000, typed).find(typed), std::string::npos);
    host.send("\r\nA\tB\r\n");
    ASSERT_TRUE(tm.wait_for("B")) << tm.screen();
    EXPECT_EQ(column_of_b(tm), 29) << tm.screen();  // the stop at column 30
}

TEST(TermSetupE2E, VtSwitchesTabStopAndColoursSavedAndBack) {
    rig::TempDir dir;
    e2e::ship_data(dir);
    rig::PtyPeer host;
    const std::string cmd = e2e::korvex() + " /s --com1=" + host.slave_path();
    const std::string env = "HOME=" + dir.path() + " ";
    std::string bar_before, bar_after;
    {
        e2e::Tmux tm(cmd, dir.path(), env);
        ASSERT_NO_FATAL_FAILURE(e2e::answer_first_run(tm));
        ASSERT_TRUE(tm.wait_for("Alt-H for help")) << tm.screen();
        host.receive(500);  // the modem init string
        bar_before = row0_escapes(tm);

        // Setup > Terminal Options...: Local echo, VT102 from the list.
        tm.keys("M-s");
        ASSERT_TRUE(tm.wait_for("Terminal Options...")) << tm.screen();
        tm.text("t");
        ASSERT_TRUE(tm.wait_for("SMART mode options:")) << tm.screen();
        tm.keys("Space");
        for (int i = 0; i < 8; ++i) tm.keys("Tab");
        tm.keys("Down Down Down Down Enter");
        ASSERT_TRUE(tm.wait_for("Current Emulation:  VT102")) << tm.screen();
        // Edit: one tab stop at column 30, saved; Ok.
        tm.keys("M-e");
        ASSERT_TRUE(tm.wait_for("Tab Stops:")) << tm.screen();
        tm.keys("Tab Tab Tab");
        tm.text("30");
        tm.keys("M-s");
        tm.keys("Enter");
        ASSERT_TRUE(tm.wait_gone("Tab Stops:")) << tm.screen();
        // Save, then Ok.
        tm.keys("M-s");
        tm.keys("Enter");
        ASSERT_TRUE(tm.wait_gone("SMART mode options:")) << tm.screen();
        ASSERT_TRUE(tm.wait_for("VT102")) << tm.screen();
        ASSERT_NO_FATAL_FAILURE(expect_terminal_setup(tm, host, "hello"));

        // Setup > Color...: foreground Blue to Green, Save, Ok.
        tm.keys("M-s");
        ASSERT_TRUE(tm.wait_for("Color...")) << tm.screen();
        tm.text("c");
        ASSERT_TRUE(tm.wait_for("Sample Window")) << tm.screen();
        tm.keys("Down");
        tm.keys("M-s");
        tm.keys("Enter");
        ASSERT_TRUE(tm.wait_gone("Sample Window")) << tm.screen();
        // The bar is drawn again as the dialog closes; poll until tmux shows it.
        for (int i = 0; i < 100 && row0_escapes(tm) == bar_before; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        bar_after = row0_escapes(tm);
        EXPECT_NE(bar_after, bar_before);
        // White on blue before, white on green after.
        EXPECT_NE(bar_before.find("\033[44m"), std::string::npos) << bar_before;
        EXPECT_NE(bar_after.find("\033[42m"), std::string::npos) << bar_after;
        EXPECT_EQ(bar_after.find("\033[44m"), std::string::npos) << bar_after;
        tm.quit();
        ASSERT_TRUE(tm.wait_exit()) << tm.screen();
    }
    e2e::Tmux again(cmd, dir.path(), env);
    ASSERT_TRUE(again.wait_for("VT102")) << again.screen();
    ASSERT_TRUE(again.wait_for("Alt-H for help")) << again.screen();
    host.receive(500);
    EXPECT_EQ(row0_escapes(again), bar_after);
    ASSERT_NO_FATAL_FAILURE(expect_terminal_setup(again, host, "again"));
    again.quit();
    EXPECT_TRUE(again.wait_exit());
}

}  // namespace
