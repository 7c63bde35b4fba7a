// The built-in modem in the real program, driven as a person would in
// tmux: AT commands typed in terminal mode, a dial to Debian's telnetd on a
// loopback port, its banner, a log-in, the escape back to command mode and
// the hang-up that row 0 reports.
#include <gtest/gtest.h>

#include <string>

#include "e2e/e2e_common.h"
#include "e2e/tmux.h"
#include "rig/telnet_server.h"
#include "rig/tempdir.h"

namespace {

TEST(ModemE2E, TypedDialLogsInToATelnetHostAndHangsUp) {
    if (!rig::TelnetServer::available()) GTEST_SKIP() << "telnetd is not installed";
    rig::TelnetServer host("echo WELCOME-TO-THE-TEST-HOST; exec cat");
    ASSERT_TRUE(host.start());
    rig::TempDir dir;
    e2e::prepare_setup(dir);
    e2e::Tmux tm(e2e::korvex() + " /s --com1=modem", dir.path(), "HOME=" + dir.path() + " ");
    ASSERT_TRUE(tm.wait_for("OK")) << "the modem took the init string\n" << tm.screen();
    tm.text("ATI0");
    tm.keys("Enter");
    ASSERT_TRUE(tm.wait_for("Korvex built-in modem")) << tm.screen();
    tm.text("ATDT127.0.0.1:" + std::to_string(host.port()));
    tm.keys("Enter");
    ASSERT_TRUE(tm.wait_for("CONNECT 19200")) << tm.screen();
    ASSERT_TRUE(tm.wait_for("login:")) << tm.screen();
    tm.text("guest");
    tm.keys("Enter");
    ASSERT_TRUE(tm.wait_for("WELCOME-TO-THE-TEST-HOST")) << tm.screen();
    EXPECT_EQ(host.logins(), std::vector<std::string>{"guest"});

    // A second of quiet, +++, a second of quiet: command mode, still on line.
    tm.wait_for("\x01never", 1200);
    tm.text("+++");
    tm.wait_for("\x01never", 1500);
    tm.text("ATS7?");
    tm.keys("Enter");
    ASSERT_TRUE(tm.wait_for("050")) << "the modem, not the host, read that\n" << tm.screen();
    tm.text("ATH");
    tm.keys("Enter");
    ASSERT_TRUE(tm.wait_for("Carrier lost")) << tm.screen();
    tm.quit();
    tm.wait_exit(3000);
}

}  // namespace
