// The real program dials through a modem on a pty whose far end the test
// plays: a phone list entry added and dialed, the host's banner and a log-in,
// Hangup; SMART mode redialing a busy number until Esc.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "e2e/e2e_common.h"
#include "e2e/tmux.h"
#include "rig/pty_peer.h"
#include "rig/tempdir.h"

namespace {

struct Session {
    rig::TempDir dir;
    rig::PtyPeer modem;
};

TEST(DialE2E, AddAnEntryDialItLogInAndHangUp) {
    Session s;
    ASSERT_NO_FATAL_FAILURE(e2e::prepare_setup(s.dir));
    ASSERT_NO_FATAL_FAILURE(e2e::set_redial(s.dir, false));
    e2e::Tmux tm(e2e::korvex() + " /s --com1=" + s.modem.slave_path(), s.dir.path(),
                 "HOME=" + s.dir.path() + " ");
    ASSERT_TRUE(tm.wait_for("Alt-H for help")) << tm.screen();
    s.modem.receive(3000, "S95=32\r");  // the init string

    tm.keys("M-p");
    ASSERT_TRUE(tm.wait_for(" Phone List ")) << tm.screen();
    tm.keys("M-a");
    ASSERT_TRUE(tm.wait_for(" Phone List Entry ")) << tm.screen();
    tm.text("Example BBS");
    tm.keys("Tab");
    tm.text("5551234");
    tm.keys("M-o");
    ASSERT_TRUE(tm.wait_gone(" Phone List Entry ")) << tm.screen();
    ASSERT_TRUE(tm.wait_for("Example BBS       5551234")) << tm.screen();
    tm.keys("M-d");

    const std::string dial = s.modem.receive(5000, "\r");
    EXPECT_EQ(dial, "ATDT5551234\r");
    s.modem.send("ATDT5551234\r\r\nCONNECT 19200\r\nWelcome to the Example BBS\r\nlogin: ");
    ASSERT_TRUE(tm.wait_for("Welcome to the Example BBS")) << tm.screen();
    ASSERT_TRUE(tm.wait_for("login:")) << tm.screen();
    tm.text("guest");
    tm.keys("Enter");
    EXPECT_EQ(s.modem.receive(3000, "\r"), "guest\r");

    // Hangup: a pty keeps carrier, so the escape and ATH follow (about 7
    // seconds of guard times).
    tm.keys("M-o");
    const std::string hangup = s.modem.receive(20000, "ATH\r");
    EXPECT_NE(hangup.find("+++ATH\r"), std::string::npos) << hangup;

    struct stat st {};
    ASSERT_EQ(stat(s.dir.file("phone.lst").c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 112);
    tm.quit();
    EXPECT_TRUE(tm.wait_exit()) << tm.screen();
}

TEST(DialE2E, SmartModeRedialsABusyNumberUntilEsc) {
    Session s;
    ASSERT_NO_FATAL_FAILURE(e2e::prepare_setup(s.dir));
    ASSERT_NO_FATAL_FAILURE(e2e::set_redial(s.dir, true));
    e2e::Tmux tm(e2e::korvex() + " /s --com1=" + s.modem.slave_path(), s.dir.path(),
                 "HOME=" + s.dir.path() + " ");
    ASSERT_TRUE(tm.wait_for("Alt-H for help")) << tm.screen();
    s.modem.receive(3000, "S95=32\r");

    tm.keys("M-d");
    ASSERT_TRUE(tm.wait_for(" Dialer ")) << tm.screen();
    tm.text("5550000");
    tm.keys("Enter");
    EXPECT_EQ(s.modem.receive(5000, "\r"), "ATDT5550000\r");
    ASSERT_TRUE(tm.wait_for(" Smart Mode ")) << tm.screen();
    EXPECT_NE(tm.screen().find("Dialing: 5550000"), std::string::npos) << tm.screen();
    s.modem.send("\r\nBUSY\r\n");
    ASSERT_TRUE(tm.wait_for("BUSY")) << tm.screen();
    // The redial: the init string, then the number again.
    const std::string redial = s.modem.receive(8000, "ATDT5550000\r");
    EXPECT_NE(redial.find("S95=32\r"), std::string::npos) << redial;
    EXPECT_NE(redial.find("ATDT5550000\r"), std::string::npos) << redial;
    ASSERT_TRUE(tm.wait_for("REDIALING...")) << tm.screen();
    ASSERT_TRUE(tm.wait_for("Attempt number: 2")) << tm.screen();

    tm.keys("Escape");
    ASSERT_TRUE(tm.wait_gone(" Smart Mode ", 20000)) << tm.screen();
    EXPECT_NE(s.modem.receive(20000, "ATH\r").find("+++ATH\r"), std::string::npos);
    tm.quit();
    EXPECT_TRUE(tm.wait_exit()) << tm.screen();
}

}  // namespace
