// The real program in tmux, its serial line a pty whose far end the test holds.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "e2e/tmux.h"
#include "rig/pty_peer.h"
#include "rig/tempdir.h"

namespace {

namespace fs = std::filesystem;

std::string korvex() { return std::string(KX_BUILD_DIR) + "/korvex"; }

// A fresh directory holding the shipped files, as after an install.
void ship_data(const rig::TempDir& dir) {
    for (const auto& e : fs::directory_iterator(std::string(KX_SOURCE_DIR) + "/data"))
        if (e.is_regular_file()) fs::copy_file(e.path(), dir.file(e.path().filename().string()));
}

TEST(SpineE2E, FirstRunTypeReceiveQuit) {
    rig::TempDir dir;
    ship_data(dir);
    rig::PtyPeer peer;
    e2e::Tmux tm(korvex() + " /s --com1=" + peer.slave_path(), dir.path(),
                 "HOME=" + dir.path() + " XDG_DATA_HOME=" + dir.path() + "/xdg ");

    // First run: the monitor question.
    ASSERT_TRUE(tm.wait_for("(C)olor")) << tm.screen();
    tm.text("c");
    tm.keys("Enter");

    // The modem init string goes out once the port is open.
    std::string init = peer.receive(5000, "S95=32\r");
    EXPECT_NE(init.find("AT&FW1&C1&D2S0=0S95=32\r"), std::string::npos) << init;
    ASSERT_TRUE(tm.wait_for("Alt-H for help")) << tm.screen();
    EXPECT_NE(tm.screen().find("TTY  19200-8-N-1"), std::string::npos) << tm.screen();

    tm.text("hello");
    EXPECT_EQ(peer.receive(3000, "hello"), "hello");

    peer.send("Line one\r\nLine two\r\n");
    ASSERT_TRUE(tm.wait_for("Line two")) << tm.screen();
    EXPECT_NE(tm.screen().find("Line one"), std::string::npos);

    tm.keys("M-q");
    ASSERT_TRUE(tm.wait_exit()) << tm.screen();
    struct stat st {};
    ASSERT_EQ(stat(dir.file("kxsetup.dat").c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 1690);
}

}  // namespace
