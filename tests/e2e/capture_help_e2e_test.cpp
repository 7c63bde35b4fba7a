// The real program in tmux: Capture Text records what the host sent, and
// help opens from the menu and from a dialog's Help button.
#include <gtest/gtest.h>

#include <string>

#include "e2e/e2e_common.h"
#include "e2e/tmux.h"
#include "rig/pty_peer.h"
#include "rig/tempdir.h"

namespace {

using e2e::korvex;
using e2e::prepare_setup;

TEST(CaptureHelpE2E, CaptureHoldsWhatTheUserSaw) {
    rig::TempDir dir;
    ASSERT_NO_FATAL_FAILURE(prepare_setup(dir));
    rig::PtyPeer peer;
    e2e::Tmux tm(korvex() + " /s --com1=" + peer.slave_path(), dir.path(),
                 "HOME=" + dir.path() + " ");
    ASSERT_TRUE(tm.wait_for("Alt-H for help")) << tm.screen();
    peer.send("before capture\r\n");
    ASSERT_TRUE(tm.wait_for("before capture")) << tm.screen();

    tm.keys("M-f");
    ASSERT_TRUE(tm.wait_for("Capture Text")) << tm.screen();
    tm.text("c");
    ASSERT_TRUE(tm.wait_for("Select a path and a new file name")) << tm.screen();
    tm.text("session.log");
    tm.keys("Enter");
    ASSERT_TRUE(tm.wait_for("Alt-H for help")) << tm.screen();

    peer.send("Login: \x1b[1mguest\x1b[0m\r\nname\tsize\r\nshell\x08ll ok\r\n");
    ASSERT_TRUE(tm.wait_for("shelll ok")) << tm.screen();  // BS moves back, nothing erased
    tm.keys("M-f");
    ASSERT_TRUE(tm.wait_for("Capture Text")) << tm.screen();
    tm.text("c");
    peer.send("after capture\r\n");
    ASSERT_TRUE(tm.wait_for("after capture")) << tm.screen();
    // TTY shows the sequences as text; the ESC itself, a control, is not
    // kept; a TAB is kept as the blanks it moved over.
    EXPECT_EQ(dir.read("session.log"), "Login: [1mguest[0m\r\nname    size\r\nshelll ok\r\n");
    tm.quit();
    EXPECT_TRUE(tm.wait_exit());
}

TEST(CaptureHelpE2E, HelpFromTheMenuAndFromAHelpButton) {
    rig::TempDir dir;
    ASSERT_NO_FATAL_FAILURE(prepare_setup(dir));
    e2e::Tmux tm(korvex() + " /s --com1=memory", dir.path(), "HOME=" + dir.path() + " ");
    ASSERT_TRUE(tm.wait_for("Alt-H for help")) << tm.screen();

    tm.keys("M-h");
    ASSERT_TRUE(tm.wait_for("ABC's of Korvex")) << tm.screen();
    tm.keys("Enter");
    ASSERT_TRUE(tm.wait_for("Welcome to Korvex")) << tm.screen();
    tm.keys("Escape");
    tm.keys("Escape");

    // In a dialog Alt-H is its Help button's key: the dialog's topic shows
    // at once; Esc leads back to the dialog.
    ASSERT_NO_FATAL_FAILURE(e2e::open_line_settings(tm));
    tm.keys("M-h");
    ASSERT_TRUE(tm.wait_for("Sets how characters travel")) << tm.screen();
    EXPECT_EQ(tm.screen().find("Connecting"), std::string::npos) << "not the index" << tm.screen();
    tm.keys("Escape");
    ASSERT_TRUE(tm.wait_gone("Sets how characters travel")) << tm.screen();
    EXPECT_NE(tm.screen().find("Baud Rate"), std::string::npos) << tm.screen();
    tm.keys("Escape");
    tm.quit();
    EXPECT_TRUE(tm.wait_exit()) << tm.screen();
}

}  // namespace
