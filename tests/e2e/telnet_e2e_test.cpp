// The real program on a telnet line to a real telnet server: the login, what
// the host's shell learns of the terminal, the host hanging up and the
// reconnect key.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "e2e/e2e_common.h"
#include "e2e/tmux.h"
#include "rig/net.h"
#include "rig/telnet_server.h"
#include "rig/tempdir.h"

namespace {

using e2e::korvex;

// The saved setup's emulation (a 16-bit field at byte 286 of kxsetup.dat).
void save_emulation(const rig::TempDir& dir, int emulation) {
    namespace fs = std::filesystem;
    for (const auto& e : fs::recursive_directory_iterator(dir.path())) {
        if (e.path().filename() != "kxsetup.dat") continue;
        FILE* f = std::fopen(e.path().c_str(), "r+b");
        ASSERT_NE(f, nullptr);
        const unsigned char v[2] = {static_cast<unsigned char>(emulation), 0};
        std::fseek(f, 286, SEEK_SET);
        std::fwrite(v, 1, 2, f);
        std::fclose(f);
        return;
    }
    FAIL() << "no kxsetup.dat under " << dir.path();
}

int count(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

TEST(TelnetE2E, LoginShellHangUpAndReconnect) {
    if (!rig::TelnetServer::available()) GTEST_SKIP() << "telnetd is not installed";
    rig::TempDir dir;
    ASSERT_NO_FATAL_FAILURE(e2e::prepare_setup(dir));
    rig::TelnetServer server;
    ASSERT_TRUE(server.start());
    e2e::Tmux tm(korvex() + " /s --com1=telnet:127.0.0.1:" + std::to_string(server.port()), dir.path(),
                 "HOME=" + dir.path() + " ");
    auto logins_reach = [&](size_t n) {
        return rig::wait_for([&] { return server.logins().size() >= n; }, 10000, 20);
    };

    // The first thing the login program reads is the name the user typed.
    ASSERT_TRUE(tm.wait_for("login:")) << tm.screen();
    tm.text("guest");
    tm.keys("Enter");
    ASSERT_TRUE(logins_reach(1)) << tm.screen();
    EXPECT_EQ(server.logins(), std::vector<std::string>{"guest"});
    EXPECT_TRUE(tm.wait_for("login: guest")) << tm.screen();

    // The host's shell sees the terminal area and the live emulation's type
    // (TTY has no description of its own: a dumb terminal).
    ASSERT_TRUE(tm.wait_for("$")) << tm.screen();
    tm.text("echo S=`stty size` T=$TERM.");
    tm.keys("Enter");
    EXPECT_TRUE(tm.wait_for("S=24 80 T=dumb.")) << tm.screen();

    // The host hangs up: the screen stays, the line shows offline.
    tm.text("exit");
    tm.keys("Enter");
    ASSERT_TRUE(tm.wait_for("Disconnected")) << tm.screen();
    EXPECT_NE(tm.screen().find("offline"), std::string::npos) << tm.screen();
    EXPECT_NE(tm.screen().find("S=24 80 T=dumb."), std::string::npos) << tm.screen();

    // Alt-R reaches the host again: a new session with its own login.
    tm.keys("M-r");
    ASSERT_TRUE(rig::wait_for([&] { return server.sessions() == 2; }, 10000, 20)) << tm.screen();
    ASSERT_TRUE(tm.wait_gone("offline")) << tm.screen();
    ASSERT_TRUE(rig::wait_for([&] { return count(tm.screen(), "login:") == 2; }, 10000, 20)) << tm.screen();
    tm.text("again");
    tm.keys("Enter");
    ASSERT_TRUE(logins_reach(2)) << tm.screen();
    EXPECT_EQ(server.logins(), (std::vector<std::string>{"guest", "again"}));

    tm.quit();
    EXPECT_TRUE(tm.wait_exit()) << tm.screen();
}

// A modern host in VT102: the shell says TERM=vt102, and a UTF-8 file shown
// with cat draws as the PC characters it names (a square where the screen
// has none).
TEST(TelnetE2E, Utf8FileCatInVt102) {
    if (!rig::TelnetServer::available()) GTEST_SKIP() << "telnetd is not installed";
    rig::TempDir dir;
    ASSERT_NO_FATAL_FAILURE(e2e::prepare_setup(dir));
    ASSERT_NO_FATAL_FAILURE(save_emulation(dir, 4));
    dir.write("utf8.txt", "h\xc3\xa9llo \xe2\x94\x80\xe2\x94\x80 \xce\xb1\xc3\x9f \xe2\x82\xac end\n");
    rig::TelnetServer server;
    ASSERT_TRUE(server.start());
    e2e::Tmux tm(korvex() + " /s --com1=telnet:127.0.0.1:" + std::to_string(server.port()), dir.path(),
                 "HOME=" + dir.path() + " ");
    ASSERT_TRUE(tm.wait_for("VT102")) << tm.screen();
    ASSERT_TRUE(tm.wait_for("login:")) << tm.screen();
    tm.text("guest");
    tm.keys("Enter");
    ASSERT_TRUE(tm.wait_for("$")) << tm.screen();
    tm.text("echo T=$TERM.; cat " + dir.file("utf8.txt"));
    tm.keys("Enter");
    EXPECT_TRUE(tm.wait_for("T=vt102.")) << tm.screen();
    // The console shows each cell's PC character as Unicode: these are the
    // cells é, two of box drawing 196, alpha 224, sharp s 225, the square.
    EXPECT_TRUE(tm.wait_for("h\xc3\xa9llo \xe2\x94\x80\xe2\x94\x80 \xce\xb1\xc3\x9f \xe2\x96\xa0 end"))
        << tm.screen();
    tm.quit();
    EXPECT_TRUE(tm.wait_exit()) << tm.screen();
}

}  // namespace
