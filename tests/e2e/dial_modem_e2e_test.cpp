// The real program dials through the built-in modem to a real telnet
// server on a loopback port: a phone list entry added and dialed, the
// server's login prompt and a log-in, Hangup; a refused port redialed in
// SMART mode until Esc.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "e2e/e2e_common.h"
#include "e2e/tmux.h"
#include "rig/net.h"
#include "rig/telnet_server.h"
#include "rig/tempdir.h"

namespace {

// The Smart Mode window's attempt number on screen, 0 when none shows.
int attempts(const std::string& screen) {
    const std::string label = "Attempt number: ";
    const size_t at = screen.find(label);
    return at == std::string::npos ? 0 : std::atoi(screen.c_str() + at + label.size());
}

// A loopback port nothing listens on.
int refused_port() {
    int port = 0;
    const int fd = rig::listen_loopback(&port);
    close(fd);
    return port;
}

TEST(DialModemE2E, DialAnEntryToATelnetServerLogInHangUpThenRedialARefusedPort) {
    if (!rig::TelnetServer::available()) GTEST_SKIP() << "telnetd is not installed";
    rig::TelnetServer server;
    ASSERT_TRUE(server.start());
    rig::TempDir dir;
    ASSERT_NO_FATAL_FAILURE(e2e::prepare_setup(dir));
    ASSERT_NO_FATAL_FAILURE(e2e::set_redial(dir, false));
    const std::string host = "127.0.0.1:" + std::to_string(server.port());
    {
        e2e::Tmux tm(e2e::korvex() + " /s --com1=modem", dir.path(), "HOME=" + dir.path() + " ");
        ASSERT_TRUE(tm.wait_for("Alt-H for help")) << tm.screen();
        tm.keys("M-p");
        ASSERT_TRUE(tm.wait_for(" Phone List ")) << tm.screen();
        tm.keys("M-a");
        ASSERT_TRUE(tm.wait_for(" Phone List Entry ")) << tm.screen();
        tm.text("Local host");
        tm.keys("Tab");
        tm.text(host);
        tm.keys("M-o");
        ASSERT_TRUE(tm.wait_gone(" Phone List Entry ")) << tm.screen();
        ASSERT_TRUE(tm.wait_for("Local host")) << tm.screen();
        tm.keys("M-d");
        ASSERT_TRUE(tm.wait_for("CONNECT", 10000)) << tm.screen();
        ASSERT_TRUE(tm.wait_for("login:", 10000)) << tm.screen();
        tm.text("guest");
        tm.keys("Enter");
        ASSERT_TRUE(rig::wait_for([&] { return !server.logins().empty(); }, 10000, 20));
        EXPECT_EQ(server.logins().front(), "guest");
        tm.text("echo dialed$((6*7))");
        tm.keys("Enter");
        ASSERT_TRUE(tm.wait_for("dialed42", 10000)) << tm.screen();

        // Hangup: DTR off hangs the built-in modem up (&D2).
        tm.keys("M-o");
        ASSERT_TRUE(tm.wait_for("Disconnecting")) << tm.screen();
        ASSERT_TRUE(tm.wait_gone("Disconnecting", 20000)) << tm.screen();
        tm.text("echo still$((6*7))");
        tm.keys("Enter");
        EXPECT_FALSE(tm.wait_for("still42", 1500)) << "the call was hung up";
        tm.quit();
        ASSERT_TRUE(tm.wait_exit()) << tm.screen();
    }

    ASSERT_NO_FATAL_FAILURE(e2e::set_redial(dir, true));
    e2e::Tmux tm(e2e::korvex() + " /s --com1=modem", dir.path(), "HOME=" + dir.path() + " ");
    ASSERT_TRUE(tm.wait_for("Alt-H for help")) << tm.screen();
    tm.keys("M-d");
    ASSERT_TRUE(tm.wait_for(" Dialer ")) << tm.screen();
    tm.text("127.0.0.1:" + std::to_string(refused_port()));
    tm.keys("Enter");
    ASSERT_TRUE(tm.wait_for(" Smart Mode ")) << tm.screen();
    // A refused connection is a busy line: redialed again and again.
    ASSERT_TRUE(tm.wait_for("BUSY", 15000)) << tm.screen();
    for (int i = 0; i < 300 && attempts(tm.screen()) < 3; ++i) usleep(50000);
    ASSERT_GE(attempts(tm.screen()), 3) << tm.screen();
    tm.keys("Escape");
    ASSERT_TRUE(tm.wait_gone(" Smart Mode ", 20000)) << tm.screen();
    tm.quit();
    EXPECT_TRUE(tm.wait_exit()) << tm.screen();
}

}  // namespace
