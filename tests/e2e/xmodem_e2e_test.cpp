// The real program in tmux receiving a Ymodem batch from lrzsz and sending a
// file with Xmodem 1K, both started from the File menu.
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

std::string read_file(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return "<missing>";
    std::string s;
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
    std::fclose(f);
    return s;
}

}  // namespace

TEST(XmodemE2E, ReceiveYmodemBatchThenSendXmodem1K) {
    rig::TempDir dir, peer_dir;
    for (const auto& e : fs::directory_iterator(std::string(KX_SOURCE_DIR) + "/data"))
        if (e.is_regular_file()) fs::copy_file(e.path(), dir.file(e.path().filename().string()));
    const std::string empty, exact = pattern(4096, 1), big = pattern(1024 * 1024 + 1000, 2);
    peer_dir.write("empty.txt", empty);
    peer_dir.write("exact.bin", exact);
    peer_dir.write("big.bin", big);

    e2e::PeerLine line;
    e2e::Tmux tm(korvex() + " /s --com1=" + line.pty.slave_path(), dir.path(),
                 "HOME=" + dir.path() + " XDG_DATA_HOME=" + dir.path() + "/xdg ");
    ASSERT_NO_FATAL_FAILURE(e2e::answer_first_run(tm));
    ASSERT_TRUE(tm.wait_for("Alt-H for help")) << tm.screen();

    // File > Receive File > Ymodem, then the path dialog: the current one.
    ASSERT_NO_FATAL_FAILURE(e2e::open_ymodem_receive(tm));
    pid_t sb = line.start({"sz", "--ymodem", "-q", "empty.txt", "exact.bin", "big.bin"},
                          peer_dir.path());
    tm.keys("Enter");
    ASSERT_TRUE(tm.wait_for("Transfer complete", 30000)) << tm.screen();
    EXPECT_NE(tm.screen().find("End of transmission"), std::string::npos) << tm.screen();
    EXPECT_EQ(linesim::wait_child(sb, 10000), 0);
    tm.keys("Enter");
    EXPECT_TRUE(read_file(dir.file("empty.txt")).empty());
    EXPECT_TRUE(read_file(dir.file("exact.bin")) == exact);
    EXPECT_TRUE(read_file(dir.file("big.bin")) == big);

    // File > Send File > Xmodem 1K of a file to rz.
    const std::string mid = pattern(100000, 3);
    dir.write("MID.BIN", mid);
    ASSERT_TRUE(tm.wait_for("Alt-H for help")) << tm.screen();
    tm.keys("M-f");
    ASSERT_TRUE(tm.wait_for("Send File")) << tm.screen();
    tm.text("s");
    ASSERT_TRUE(tm.wait_for("Xmodem 1K")) << tm.screen();
    tm.text("1");
    ASSERT_TRUE(tm.wait_for("Xmodem Send")) << tm.screen();
    tm.text("MID.BIN");
    // The receiver is started once the program waits for it (reopening the
    // port at 8N1 would lose an earlier start request, as on a real line).
    tm.keys("Enter");
    ASSERT_TRUE(tm.wait_for("Holding for start")) << tm.screen();
    pid_t rz = line.start({"rz", "--xmodem", "-c", "-q", "got.bin"}, peer_dir.path());
    ASSERT_TRUE(tm.wait_for("Transfer complete", 30000)) << tm.screen();
    EXPECT_EQ(linesim::wait_child(rz, 10000), 0);
    tm.keys("Enter");
    // Xmodem keeps the padding: the file, then zeros to a multiple of 128.
    std::string got = read_file(peer_dir.file("got.bin"));
    ASSERT_EQ(got.size(), (mid.size() + 127) / 128 * 128);
    EXPECT_TRUE(got.compare(0, mid.size(), mid) == 0);
    EXPECT_EQ(got.substr(mid.size()), std::string(got.size() - mid.size(), '\0'));
    ASSERT_TRUE(tm.wait_for("Alt-H for help")) << tm.screen();
    tm.quit();
    EXPECT_TRUE(tm.wait_exit()) << tm.screen();
}
