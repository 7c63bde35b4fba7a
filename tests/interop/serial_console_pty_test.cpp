// The serial console's tools on a real line (a pty of the kernel's, raw):
// hex send's bytes arrive exactly, NUL, 0xFF and ESC included; the lines
// that come are stamped with their time in the line buffer and a capture.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "platform/clock.h"
#include "platform/idle.h"
#include "platform/keys.h"
#include "rig/program.h"
#include "rig/pty_port.h"
#include "rig/rig.h"
#include "serial/com.h"
#include "settings/conf.h"
#include "term/capture.h"
#include "term/line_times.h"
#include "term/linebuf.h"

TEST(HexSendPty, TheBytesArriveExactly) {
    rig::Program program;
    platform::set_idle_hook(nullptr);
    platform::clock_use_real();
    rig::PtyPort pty;
    ASSERT_TRUE(pty.ok());
    program.reopen();
    ASSERT_TRUE(com_is_open());
    rig::press(rig::key(platform::scan::ShiftF1 + 5));
    rig::type("00 ff \\e 0x0d0a \\x7f");
    rig::press(rig::ch('\r'));
    program.run();
    EXPECT_EQ(pty.drain_master(300), std::string("\0\xff\x1b\r\n\x7f", 6));
}

TEST(TimeStampsPty, LinesFromTheLineAreStamped) {
    rig::Program program;
    platform::set_idle_hook(nullptr);
    platform::clock_use_real();
    rig::PtyPort pty;
    ASSERT_TRUE(pty.ok());
    program.reopen();
    ASSERT_TRUE(com_is_open());
    ASSERT_EQ(conf().set(ConfKey::CaptureTime, 0, "clock"), "");
    const std::string path = program.dir().file("cap.txt");
    ASSERT_TRUE(cap_open(path));
    pty.write_master("alpha\r\n");
    platform::idle_for(50);
    program.run();
    pty.write_master("beta\r\n");
    platform::idle_for(50);
    program.run();
    cap_close();
    const uint32_t a = lb_line_time(lb_capacity - 3), b = lb_line_time(lb_capacity - 2);
    EXPECT_EQ(std::string(lb_line_text(lb_capacity - 3, nullptr)), "alpha");
    ASSERT_NE(a, kNoLineTime);
    ASSERT_NE(b, kNoLineTime);
    EXPECT_TRUE(b >= a || a - b > 86000000u) << "in order (or across midnight)";
    const std::string got = program.dir().read("cap.txt");
    EXPECT_TRUE(std::regex_match(got, std::regex("(\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3} (alpha|beta)\r\n){2}")))
        << got;
}
