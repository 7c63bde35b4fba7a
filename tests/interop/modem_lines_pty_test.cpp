// The modem-line keys on a real pty (the kernel's, through socat), which has
// no modem lines: row 0 says so, the keys say so and change nothing, and
// an open that lowers the lines leaves the pty working.
#include <gtest/gtest.h>

#include <unistd.h>

#include <optional>
#include <string>

#include "platform/clock.h"
#include "platform/idle.h"
#include "platform/keys.h"
#include "rig/net.h"
#include "rig/program.h"
#include "rig/rig.h"
#include "rig/socat_link.h"
#include "app/ports.h"
#include "serial/com.h"
#include "serial/port_list.h"
#include "serial/port_map.h"

namespace {

namespace sc = platform::scan;

TEST(ModemLinesPty, APtyHasNoneAndTheKeysSaySo) {
    rig::Program program;
    platform::set_idle_hook(nullptr);
    platform::clock_use_real();
    rig::SocatLink socat(program.dir().file("tty"));
    ASSERT_TRUE(socat.start("'head -c 2; printf GOT; sleep 30'"));
    com_set_port_spec(1, socat.link());
    com_set_port_open_lines(1, serial::OpenLines::Lower);
    program.reopen();
    ASSERT_TRUE(com_is_open());
    EXPECT_EQ(com_modem_lines(), -1);

    rig::press(rig::key(sc::ShiftF1));
    rig::press(rig::key(sc::ShiftF1 + 1));
    program.run();
    EXPECT_EQ(rig::row_text(0, 57, 23), "no modem lines         ");
    EXPECT_EQ(rig::row_text(0, 42, 14), "No modem lines");
    program.user_types("ok");
    EXPECT_TRUE(rig::wait_for([&] {
        program.run();
        return rig::find_row("GOT") >= 0;
    }, 5000));
    com_close();
    com_set_port_spec(1, "");
}

}  // namespace

namespace {

// --list on a real pty: the program's own open holds it (the same lock a
// second open is refused by), and it is a pty.
TEST(PortListPty, TheOpenLineIsHeldByThisProcess) {
    rig::Program program;
    platform::set_idle_hook(nullptr);
    platform::clock_use_real();
    rig::SocatLink socat(program.dir().file("tty"));
    ASSERT_TRUE(socat.start("'sleep 30'"));
    EXPECT_EQ(serial::serial_device_info(socat.link()).holder, 0);
    com_set_port_spec(1, socat.link());
    program.reopen();
    ASSERT_TRUE(com_is_open());
    const serial::SerialDeviceInfo d = serial::serial_device_info(socat.link());
    EXPECT_EQ(d.driver, "pty");
    EXPECT_EQ(d.holder, getpid());
    EXPECT_NE(port_list_text().find("COM1  " + socat.link() + "  pty  in use by process " +
                                    std::to_string(getpid())),
              std::string::npos)
        << port_list_text();
    com_close();
    com_set_port_spec(1, "");
}

}  // namespace
