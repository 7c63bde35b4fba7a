// The tty device on a pty whose master the test holds: flow control on a
// real descriptor, a flood far above the ring, the pty form of DTR.
#include <gtest/gtest.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <thread>

#include "rig/net.h"
#include "platform/clock.h"
#include "platform/idle.h"
#include "rig/real_line_test.h"
#include "rig/rig.h"
#include "serial/com.h"
#include "serial/port_map.h"
#include "serial/tty_device.h"

namespace {

bool wait_for(const std::function<bool()>& ok, int ms = 5000) { return rig::wait_for(ok, ms); }

class PtyMaster : public rig::PtyTest {};

TEST_F(PtyMaster, XoffAtTheMarkAndXonAfterDraining) {
    ASSERT_EQ(com_open(1, 'N', 1, 8, 96, 0, 1, 3, 0), 0);
    write_master(std::string(3072, 'a'));
    ASSERT_TRUE(wait_for([] { return com_rx_count() == 3072; }));
    EXPECT_EQ(drain_master(50), "");
    write_master("b");
    EXPECT_EQ(drain_master(), "\x13");
    while (com_rx_count() > 1023) com_getc();
    com_getc();
    EXPECT_EQ(drain_master(), "\x11");
}

// The peer ignores flow control. The reader stops reading while the ring is
// full (65535 bytes waiting on a line without flow control), so on a pty
// (or TCP) nothing is lost: the writer waits.
TEST_F(PtyMaster, FloodFarAboveTheRingIsHeldBackNotLost) {
    ASSERT_EQ(com_open(1, 'N', 1, 8, 1152, 0, 0, 3, 0), 0);
    std::string flood;
    for (int i = 0; i < 300000; ++i) flood.push_back(static_cast<char>(i * 31 % 256));
    std::thread writer([&] { write_master(flood); });
    ASSERT_TRUE(wait_for([] { return com_rx_count() == 65535; }));
    platform::idle_for(50);
    EXPECT_EQ(com_rx_count(), 65535);
    std::string got;
    ASSERT_TRUE(wait_for([&] {
        uint8_t buf[1000];
        int n;
        while ((n = com_read(buf, sizeof buf)) > 0) got.append(reinterpret_cast<char*>(buf), static_cast<size_t>(n));
        return got.size() >= flood.size();
    }, 20000));
    writer.join();
    EXPECT_TRUE(got == flood) << got.size();
}

TEST_F(PtyMaster, DtrOffIsSpeedZeroOnAPty) {
    ASSERT_EQ(com_open(1, 'N', 1, 8, 384, 0, 0, 3, 0), 0);
    termios t{};
    tcgetattr(pty_->slave_keep, &t);
    EXPECT_EQ(cfgetospeed(&t), B38400);
    com_dtr_off();
    tcgetattr(pty_->slave_keep, &t);
    EXPECT_EQ(cfgetospeed(&t), B0);
    com_dtr_on();
    tcgetattr(pty_->slave_keep, &t);
    EXPECT_EQ(cfgetospeed(&t), B38400);
    com_send_break();  // a pty has no break; it must do no harm
    EXPECT_EQ(com_carrier(), 1);
}

TEST_F(PtyMaster, ParametersAndARateWithoutAConstant) {
    ASSERT_EQ(com_open(1, 'E', 2, 7, 100, 0, 0, 3, 0), 0);  // 115200 / (1152 / 100)
    // The slave's settings as our side left them (a pty forces CS8 and no
    // parity itself).
    termios t{};
    tcgetattr(pty_->slave_keep, &t);
    EXPECT_TRUE(t.c_cflag & CSTOPB);
    EXPECT_FALSE(t.c_lflag & (ICANON | ECHO | ISIG));
    EXPECT_FALSE(t.c_iflag & (IXON | IXOFF | ICRNL));
    EXPECT_FALSE(t.c_oflag & OPOST);
    EXPECT_TRUE(t.c_cflag & CLOCAL);
    EXPECT_FALSE(t.c_cflag & HUPCL) << "DTR stays on across a close";
    EXPECT_EQ(com_puts("ok"), 2);
    EXPECT_EQ(drain_master(), "ok");
}

// Rates beyond 115200 (the setup's baud / 100 above 1152) reach the
// device through termios2 as given; the pty carries them.
TEST_F(PtyMaster, RatesBeyondTheUartsThroughTermios2) {
    for (const int code : {15000, 30000, 2304}) {
        ASSERT_EQ(com_open(1, 'N', 1, 8, code, 0, 0, 3, 0), 0) << code;
        EXPECT_EQ(serial::tty_rate(pty_->slave_keep), code * 100);
        EXPECT_EQ(com_puts("ok"), 2);
        EXPECT_EQ(drain_master(), "ok");
        com_close();
    }
}

TEST(CustomRate, CloseEnoughIsWithinTwoPercent) {
    EXPECT_TRUE(serial::rate_close_enough(3000000, 3000000));
    EXPECT_TRUE(serial::rate_close_enough(1500000, 1500000 + 29000));
    EXPECT_FALSE(serial::rate_close_enough(3000000, 2000000));
    EXPECT_FALSE(serial::rate_close_enough(3000000, 0));
}

TEST_F(PtyMaster, MasterClosedWhileOpenThenReopened) {
    ASSERT_EQ(com_open(1, 'N', 1, 8, 96, 0, 0, 3, 0), 0);
    pty_->close_master();
    ASSERT_TRUE(wait_for([] { return com_carrier() == 0; }));
    EXPECT_EQ(com_getc(), 0);
    com_close();
    EXPECT_NE(com_open(1, 'N', 1, 8, 96, 0, 0, 3, 0), 0) << "the pty is gone";
}

}  // namespace
