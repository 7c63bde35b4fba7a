// The real program in tmux: Capture Text records what the host sent, and
// help opens from the menu and from a dialog's Help button.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "e2e/tmux.h"
#include "rig/pty_peer.h"
#include "rig/tempdir.h"

namespace {

namespace fs = std::filesystem;

std::string korvex() { return std::string(KX_BUILD_DIR) + "/korvex"; }

// A directory with the shipped files and a setup file from an earlier run.
void prepare(const rig::TempDir& dir) {
    for (const auto& e : fs::directory_iterator(std::string(KX_SOURCE_DIR) + "/data"))
        if (e.is_regular_file()) fs::copy_file(e.path(), dir.file(e.path().filename().string()));
    e2e::Tmux first(korvex() + " /s --com1=/dev/null-none", dir.path(), "HOME=" + dir.path() + " ");
    ASSERT_TRUE(first.wait_for("(C)olor")) << first.screen();
    first.text("c");
    first.keys("Enter");
    ASSERT_TRUE(first.wait_for("Please Specify the modem COM port:")) << first.screen();
    first.keys("Enter");
    ASSERT_TRUE(first.wait_for("Invalid COM port")) << first.screen();
    first.keys("Enter");
    first.keys("M-q");
    ASSERT_TRUE(first.wait_exit()) << first.screen();
}

TEST(CaptureHelpE2E, CaptureHoldsWhatTheUserSaw) {
    rig::TempDir dir;
    ASSERT_NO_FATAL_FAILURE(prepare(dir));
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

    peer.send("Login: \x1b[1mguest\x1b[0m\r\nshell\x08ll ok\r\n");
    ASSERT_TRUE(tm.wait_for("shelll ok")) << tm.screen();  // BS moves back, nothing erased
    tm.keys("M-f");
    ASSERT_TRUE(tm.wait_for("Capture Text")) << tm.screen();
    tm.text("c");
    peer.send("after capture\r\n");
    ASSERT_TRUE(tm.wait_for("after capture")) << tm.screen();
    // TTY shows the sequences as text; the ESC itself, a control, is not kept.
    EXPECT_EQ(dir.read("session.log"), "Login: [1mguest[0m\r\nshelll ok\r\n");
    tm.keys("M-q");
    EXPECT_TRUE(tm.wait_exit());
}

TEST(CaptureHelpE2E, HelpFromTheMenuAndFromAHelpButton) {
    rig::TempDir dir;
    ASSERT_NO_FATAL_FAILURE(prepare(dir));
    e2e::Tmux tm(korvex() + " /s --com1=memory", dir.path(), "HOME=" + dir.path() + " ");
    ASSERT_TRUE(tm.wait_for("Alt-H for help")) << tm.screen();

    tm.keys("M-h");
    ASSERT_TRUE(tm.wait_for("ABC's of Korvex")) << tm.screen();
    tm.keys("Enter");
    ASSERT_TRUE(tm.wait_for("Welcome to Korvex")) << tm.screen();
    tm.keys("Escape");
    tm.keys("Escape");

    tm.keys("M-s");
    ASSERT_TRUE(tm.wait_for("Line Settings...")) << tm.screen();
    tm.text("l");
    ASSERT_TRUE(tm.wait_for("Baud Rate")) << tm.screen();
    // The Help button opens the index on the dialog's topic; Enter reads it.
    tm.keys("M-h");
    ASSERT_TRUE(tm.wait_for("Connecting")) << tm.screen();
    tm.keys("Enter");
    ASSERT_TRUE(tm.wait_for("Sets how characters travel")) << tm.screen();
    tm.keys("Escape");
    tm.keys("Escape");
    tm.keys("Escape");
    tm.keys("M-q");
    EXPECT_TRUE(tm.wait_exit()) << tm.screen();
}

}  // namespace
