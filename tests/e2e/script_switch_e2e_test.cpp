// The real program in tmux with --script and --exit: the script runs once
// the main screen is up, as Run Script runs it, and the program leaves with
// its status; an error's box is shown and, once it is answered, its line
// goes to standard error; Esc cancels it (status 4).
#include <gtest/gtest.h>

#include <string>

#include "e2e/e2e_common.h"
#include "e2e/tmux.h"
#include "rig/tempdir.h"

namespace {

TEST(ScriptSwitchE2e, RunsAtStartAndLeavesWithItsStatus) {
    rig::TempDir dir;
    ASSERT_NO_FATAL_FAILURE(e2e::prepare_setup(dir));
    dir.write("board.sh", "printf \"board login: \"\nread user\necho \"Welcome, $user\"\nsleep 30\n");
    dir.write("ok.kxs", "IN \"login:\" 10\nOUT \"root\\r\"\nIN \"Welcome, root\" 5\nEXIT 6\n");
    dir.write("run.sh", e2e::korvex() + " /s --com1='exec:sh board.sh' --script ok.kxs --exit\necho $? > ended\n");
    e2e::Tmux tm("sh run.sh", dir.path(), "HOME=" + dir.path() + " XDG_DATA_HOME=" + dir.path() + "/xdg ");
    ASSERT_TRUE(tm.wait_exit(20000)) << tm.screen();
    EXPECT_EQ(dir.read("ended"), "6\n");
}

TEST(ScriptSwitchE2e, AnErrorIsShownThenOnStandardError) {
    rig::TempDir dir;
    ASSERT_NO_FATAL_FAILURE(e2e::prepare_setup(dir));
    dir.write("bad.kxs", "ECHO \"hello\"\nFROB\n");
    dir.write("run.sh", e2e::korvex() + " /s --com1='exec:sleep 30' --script bad.kxs --exit\necho $? > ended\n");
    e2e::Tmux tm("sh run.sh", dir.path(), "HOME=" + dir.path() + " XDG_DATA_HOME=" + dir.path() + "/xdg ");
    ASSERT_TRUE(tm.wait_for("Error line 2")) << tm.screen();
    EXPECT_NE(tm.screen().find("hello"), std::string::npos) << tm.screen();
    tm.keys("Enter");
    ASSERT_TRUE(tm.wait_exit(10000)) << tm.screen();
    EXPECT_EQ(dir.read("ended"), "1\n");
    const std::string screen = e2e::run("tmux -L " + tm.session() + " capture-pane -p -S -100 -t " + tm.session());
    EXPECT_NE(screen.find("korvex: Error line 2  <Script error - Unrecognizable command>"), std::string::npos) << screen;
}

TEST(ScriptSwitchE2e, EscCancelsWithStatusFour) {
    rig::TempDir dir;
    ASSERT_NO_FATAL_FAILURE(e2e::prepare_setup(dir));
    dir.write("wait.kxs", "ECHO \"waiting\"\nWAIT 60\nEXIT 0\n");
    dir.write("run.sh", e2e::korvex() + " /s --com1='exec:sleep 90' --script wait.kxs --exit\necho $? > ended\n");
    e2e::Tmux tm("sh run.sh", dir.path(), "HOME=" + dir.path() + " XDG_DATA_HOME=" + dir.path() + "/xdg ");
    ASSERT_TRUE(tm.wait_for("waiting")) << tm.screen();
    tm.keys("Escape");
    ASSERT_TRUE(tm.wait_for("Terminated by User")) << tm.screen();
    tm.keys("Enter");
    ASSERT_TRUE(tm.wait_exit(10000)) << tm.screen();
    EXPECT_EQ(dir.read("ended"), "4\n");
}

}  // namespace
