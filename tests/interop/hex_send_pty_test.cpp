// Hex send on a real line (a pty of the kernel's, raw): the bytes the
// dialog was given arrive exactly, NUL, 0xFF and ESC included.
#include <gtest/gtest.h>

#include <string>

#include "platform/clock.h"
#include "platform/idle.h"
#include "platform/keys.h"
#include "rig/program.h"
#include "rig/pty_port.h"
#include "rig/rig.h"
#include "serial/com.h"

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
