// The real program in tmux: the first-run questions, the menu bar opened
// with F12 (the lone-Alt gesture) and with Alt-F, and Line Settings changing,
// applying and saving the line.
#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "e2e/e2e_common.h"
#include "e2e/tmux.h"
#include "rig/pty_peer.h"
#include "rig/tempdir.h"

namespace {

namespace fs = std::filesystem;

using e2e::korvex;
using e2e::ship_data;

// A pty keeps 8 data bits without parity whatever it is told (the kernel
// forces it), so of the line settings only the speed shows on it.
bool line_is_2400(int fd) {
    termios t{};
    return tcgetattr(fd, &t) == 0 && cfgetospeed(&t) == B2400;
}

TEST(UiE2E, MenusAndLineSettingsSaved) {
    rig::TempDir dir;
    ship_data(dir);
    rig::PtyPeer peer;
    const std::string cmd = korvex() + " /s --com1=" + peer.slave_path();
    const std::string env = "HOME=" + dir.path() + " ";
    {
        e2e::Tmux tm(cmd, dir.path(), env);
        ASSERT_NO_FATAL_FAILURE(e2e::answer_first_run(tm));
        ASSERT_TRUE(tm.wait_for("Alt-H for help")) << tm.screen();

        // F12 opens the bar on File, Enter pulls it down.
        tm.keys("F12");
        tm.keys("Enter");
        ASSERT_TRUE(tm.wait_for("Receive File")) << tm.screen();
        tm.keys("Escape");
        tm.keys("Escape");
        // Alt-F opens the File menu at once.
        tm.keys("M-f");
        ASSERT_TRUE(tm.wait_for("Toggle Printer")) << tm.screen();
        tm.keys("Escape");
        tm.keys("Escape");

        // Setup > Line Settings...: 2400 baud, 7 data bits, even parity, Ok.
        ASSERT_NO_FATAL_FAILURE(e2e::open_line_settings(tm));
        tm.keys("Up Up Up Tab Up Tab Up");
        tm.keys("Enter");
        ASSERT_TRUE(tm.wait_for("TTY   2400-7-E-1")) << tm.screen();
        EXPECT_TRUE(line_is_2400(peer.master_fd()));

        // Again, Save (Alt-S: it stays open with the focus on Ok), then Ok.
        ASSERT_NO_FATAL_FAILURE(e2e::open_line_settings(tm));
        tm.keys("M-s");
        tm.keys("Enter");
        ASSERT_TRUE(tm.wait_for("Alt-H for help")) << tm.screen();
        tm.quit();
        ASSERT_TRUE(tm.wait_exit()) << tm.screen();
    }
    // The next start has the saved line.
    e2e::Tmux again(cmd, dir.path(), env);
    ASSERT_TRUE(again.wait_for("TTY   2400-7-E-1")) << again.screen();
    EXPECT_TRUE(line_is_2400(peer.master_fd()));
    again.quit();
    EXPECT_TRUE(again.wait_exit());
}

TEST(UiE2E, ResizeDuringADialogRedrawsIt) {
    rig::TempDir dir;
    ASSERT_NO_FATAL_FAILURE(e2e::prepare_setup(dir));
    e2e::Tmux tm(korvex() + " /s --com1=memory", dir.path(), "HOME=" + dir.path() + " ");
    ASSERT_TRUE(tm.wait_for("Alt-H for help")) << tm.screen();
    ASSERT_NO_FATAL_FAILURE(e2e::open_line_settings(tm));
    const std::string before = tm.screen();
    tm.resize(60, 20);
    ASSERT_TRUE(tm.wait_for("at least 80x25")) << tm.screen();
    tm.resize(80, 25);
    ASSERT_TRUE(tm.wait_for("Baud Rate")) << tm.screen();
    EXPECT_EQ(tm.screen(), before);
    tm.keys("Escape");  // the dialog still takes keys
    EXPECT_TRUE(tm.wait_gone("Baud Rate")) << tm.screen();
    tm.quit();
    EXPECT_TRUE(tm.wait_exit());
}

// Below 80x25 the user types blind: nothing reaches the host and no menu
// opens until the terminal is large again; Alt-Q still quits.
TEST(UiE2E, KeysWaitWhileTheTerminalIsTooSmall) {
    rig::TempDir dir;
    ASSERT_NO_FATAL_FAILURE(e2e::prepare_setup(dir));
    rig::PtyPeer peer;
    e2e::Tmux tm(korvex() + " /s --com1=" + peer.slave_path(), dir.path(), "HOME=" + dir.path() + " ");
    ASSERT_TRUE(tm.wait_for("Alt-H for help")) << tm.screen();
    peer.receive(500);  // the modem init string a pty gets

    tm.resize(60, 20);
    ASSERT_TRUE(tm.wait_for("at least 80x25")) << tm.screen();
    tm.text("blind");
    tm.keys("Enter");
    tm.keys("M-f");
    usleep(300000);  // let the program take the keys while it is small
    tm.resize(80, 25);
    ASSERT_TRUE(tm.wait_for("Alt-H for help")) << tm.screen();
    EXPECT_EQ(tm.screen().find("Receive File"), std::string::npos) << "no menu opened" << tm.screen();
    tm.text("seen");
    EXPECT_EQ(peer.receive(5000, "seen"), "seen");

    tm.resize(60, 20);
    ASSERT_TRUE(tm.wait_for("at least 80x25")) << tm.screen();
    tm.quit();
    EXPECT_TRUE(tm.wait_exit()) << tm.screen();
}

// An open dialog or pull-down the user cannot see takes no keys either.
TEST(UiE2E, OpenDialogsAndMenusTakeNoKeysWhileTheTerminalIsTooSmall) {
    rig::TempDir dir;
    ASSERT_NO_FATAL_FAILURE(e2e::prepare_setup(dir));
    const std::string setup_before = dir.read("kxsetup.dat");
    e2e::Tmux tm(korvex() + " /s --com1=/dev/null-none", dir.path(), "HOME=" + dir.path() + " ");
    ASSERT_TRUE(tm.wait_for("Invalid COM port")) << tm.screen();
    tm.keys("Enter");
    ASSERT_TRUE(tm.wait_for("No line open")) << tm.screen();

    tm.keys("M-s");
    ASSERT_TRUE(tm.wait_for("Terminal Options...")) << tm.screen();
    tm.text("t");
    ASSERT_TRUE(tm.wait_for("SMART mode options:")) << tm.screen();
    tm.resize(60, 20);
    ASSERT_TRUE(tm.wait_for("at least 80x25")) << tm.screen();
    tm.keys("Space");  // would toggle Local echo
    tm.keys("M-s");    // would save
    usleep(300000);    // let the program take the keys while it is small
    tm.resize(80, 25);
    ASSERT_TRUE(tm.wait_for("SMART mode options:")) << tm.screen();
    EXPECT_NE(tm.screen().find("[ ] Local echo"), std::string::npos) << tm.screen();
    EXPECT_TRUE(dir.read("kxsetup.dat") == setup_before) << "saved unseen";
    tm.keys("Escape");
    ASSERT_TRUE(tm.wait_gone("SMART mode options:")) << tm.screen();

    tm.keys("M-s");
    ASSERT_TRUE(tm.wait_for("Terminal Options...")) << tm.screen();
    tm.resize(60, 20);
    ASSERT_TRUE(tm.wait_for("at least 80x25")) << tm.screen();
    tm.text("t");  // would open Terminal Options
    usleep(300000);
    tm.resize(80, 25);
    ASSERT_TRUE(tm.wait_for("Terminal Options...")) << tm.screen();
    EXPECT_EQ(tm.screen().find("SMART mode options:"), std::string::npos) << tm.screen();
    tm.keys("Escape");
    tm.quit();
    EXPECT_TRUE(tm.wait_exit()) << tm.screen();
}

}  // namespace
