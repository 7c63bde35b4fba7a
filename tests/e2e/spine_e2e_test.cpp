// The real program in tmux, its serial line a pty whose far end the test holds.
#include <gtest/gtest.h>
#include <sys/stat.h>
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

TEST(SpineE2E, FirstRunTypeReceiveQuit) {
    rig::TempDir dir;
    ship_data(dir);
    rig::PtyPeer peer;
    e2e::Tmux tm(korvex() + " /s --com1=" + peer.slave_path(), dir.path(),
                 "HOME=" + dir.path() + " XDG_DATA_HOME=" + dir.path() + "/xdg ");

    // First run: the monitor question, the modem port, what is on the line.
    ASSERT_NO_FATAL_FAILURE(e2e::answer_first_run(tm));

    // A pty has no modem unless the user says so: no init string.
    ASSERT_TRUE(tm.wait_for("Alt-H for help")) << tm.screen();
    EXPECT_EQ(peer.receive(300), "");
    EXPECT_NE(tm.screen().find("TTY  19200-8-N-1"), std::string::npos) << tm.screen();

    tm.text("hello");
    EXPECT_EQ(peer.receive(3000, "hello"), "hello");

    peer.send("Line one\r\nLine two\r\n");
    ASSERT_TRUE(tm.wait_for("Line two")) << tm.screen();
    EXPECT_NE(tm.screen().find("Line one"), std::string::npos);

    tm.quit();
    ASSERT_TRUE(tm.wait_exit()) << tm.screen();
    struct stat st {};
    ASSERT_EQ(stat(dir.file("kxsetup.dat").c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 1690);
}

}  // namespace

namespace {

// The line is a pty whose far end is a real shell (through socat): what the
// user types runs there and its output shows in the terminal window.
TEST(SpineE2E, TalksToAShellOverAPty) {
    rig::TempDir dir;
    ASSERT_NO_FATAL_FAILURE(e2e::prepare_setup(dir));
    std::string link = dir.file("line");
    e2e::Tmux shell("socat pty,link=" + link + ",raw,echo=0 exec:/bin/sh,pty,stderr,setsid",
                    dir.path(), "PS1='sh$ ' ");
    for (int i = 0; i < 100 && !fs::exists(link); ++i) usleep(20000);
    ASSERT_TRUE(fs::exists(link));
    e2e::Tmux tm(korvex() + " /s --com1=" + link, dir.path(), "HOME=" + dir.path() + " ");
    ASSERT_TRUE(tm.wait_for("Alt-H for help")) << tm.screen();
    tm.text("echo korvex$((6*7))");
    tm.keys("Enter");
    ASSERT_TRUE(tm.wait_for("korvex42")) << tm.screen();
    tm.quit();
    EXPECT_TRUE(tm.wait_exit()) << tm.screen();
}

}  // namespace
