// The real program in tmux with lrzsz on its line: sz started on the host
// auto-starts a Zmodem receive (asked, then into the download directory; a
// second copy of a file takes a numbered name), and File > Send File >
// Zmodem sends to rz.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "e2e/e2e_common.h"
#include "e2e/peer_line.h"
#include "e2e/tmux.h"
#include "linesim/linesim.h"
#include "rig/pattern.h"
#include "rig/tempdir.h"

namespace {

namespace fs = std::filesystem;

using e2e::korvex;
using rig::pattern;

}  // namespace

TEST(ZmodemE2E, SzAutoStartsTheReceiveThenSendFileGoesToRz) {
    rig::TempDir dir, peer_dir;
    e2e::ship_data(dir);
    const std::string text = "hello\r\nworld\x18\x11\x13\n", big = pattern(1024 * 1024 + 1000, 2);
    peer_dir.write("a.txt", text);
    peer_dir.write("big.bin", big);

    e2e::PeerLine line;
    e2e::Tmux tm(korvex() + " /s --com1=" + line.pty.slave_path(), dir.path(),
                 "HOME=" + dir.path() + " XDG_DATA_HOME=" + dir.path() + "/xdg ");
    ASSERT_NO_FATAL_FAILURE(e2e::answer_first_run(tm));
    ASSERT_TRUE(tm.wait_for("Alt-H for help")) << tm.screen();

    // sz on the host: the program asks, Enter says yes.
    pid_t sz = line.start({"sz", "-q", "a.txt", "big.bin"}, peer_dir.path());
    ASSERT_TRUE(tm.wait_for("Zmodem download starting: receive? (Y/N)", 10000)) << tm.screen();
    tm.keys("Enter");
    ASSERT_TRUE(tm.wait_for("Transfer complete", 30000)) << tm.screen();
    EXPECT_EQ(linesim::wait_child(sz, 10000), 0);
    tm.keys("Enter");
    EXPECT_TRUE(dir.read("a.txt") == text);
    EXPECT_TRUE(dir.read("big.bin") == big);

    // The same file again: it is not replaced, the new one is a.txt.1.
    ASSERT_TRUE(tm.wait_for("Alt-H for help")) << tm.screen();
    sz = line.start({"sz", "-q", "a.txt"}, peer_dir.path());
    ASSERT_TRUE(tm.wait_for("Zmodem download starting", 10000)) << tm.screen();
    tm.keys("Enter");
    ASSERT_TRUE(tm.wait_for("a.txt exists: saved as a.txt.1", 30000)) << tm.screen();
    EXPECT_EQ(linesim::wait_child(sz, 10000), 0);
    tm.keys("Enter");
    EXPECT_TRUE(dir.read("a.txt.1") == text);

    // No: the sender is cancelled and nothing arrives.
    ASSERT_TRUE(tm.wait_for("Alt-H for help")) << tm.screen();
    peer_dir.write("no.txt", "no");
    sz = line.start({"sz", "-q", "no.txt"}, peer_dir.path());
    ASSERT_TRUE(tm.wait_for("Zmodem download starting", 10000)) << tm.screen();
    tm.keys("Escape");
    EXPECT_NE(linesim::wait_child(sz, 20000), 0);
    EXPECT_FALSE(fs::exists(dir.file("no.txt")));

    // File > Send File > Zmodem of a file to rz.
    const std::string mid = pattern(200000, 3);
    dir.write("MID.BIN", mid);
    ASSERT_TRUE(tm.wait_for("Alt-H for help")) << tm.screen();
    tm.keys("M-f");
    ASSERT_TRUE(tm.wait_for("Send File")) << tm.screen();
    tm.text("s");
    ASSERT_TRUE(tm.wait_for("Zmodem")) << tm.screen();
    tm.text("z");
    ASSERT_TRUE(tm.wait_for("Zmodem Send")) << tm.screen();
    pid_t rz = line.start({"rz", "-q"}, peer_dir.path());
    tm.text("MID.BIN");
    tm.keys("Enter");  // adds it to the list
    ASSERT_TRUE(tm.wait_for("Number of Files:  1")) << tm.screen();
    tm.keys("M-o");
    ASSERT_TRUE(tm.wait_for("Transfer complete", 30000)) << tm.screen();
    EXPECT_EQ(linesim::wait_child(rz, 10000), 0);
    tm.keys("Enter");
    EXPECT_TRUE(peer_dir.read("MID.BIN") == mid);
    ASSERT_TRUE(tm.wait_for("Alt-H for help")) << tm.screen();
    tm.quit();
    EXPECT_TRUE(tm.wait_exit()) << tm.screen();
}
