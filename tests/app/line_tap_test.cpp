// The line's taps (what the log, the mirror and a headless run's standard
// output are given): every byte received, whoever takes it, and every byte
// sent, typed or a terminal's reply, in order; a mirror client's bytes
// reach the line from the main loop's pass.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "app/automation.h"
#include "app/mirror.h"
#include "rig/printable.h"
#include "rig/program.h"
#include "serial/com.h"
#include "settings/setup.h"
#include "term/vt.h"

namespace {

struct Recorder : LineTap {
    std::string in, out;
    void received(const uint8_t* p, int n) override { in.append(reinterpret_cast<const char*>(p), static_cast<size_t>(n)); }
    void sent(const uint8_t* p, int n) override { out.append(reinterpret_cast<const char*>(p), static_cast<size_t>(n)); }
};

TEST(LineTap, SeesWhatTheLineCarriesBothWays) {
    rig::Program program;
    live().emulation = 4;  // VT102: a cursor report is answered
    live().vt102 = 1;
    vt_reset_live();
    Recorder tap;
    com_add_tap(&tap);
    program.host_sends("login: \x1b[6n");
    program.user_types("root\r");
    EXPECT_EQ(rig::printable(tap.in), rig::printable("login: \x1b[6n"));
    EXPECT_EQ(rig::printable(tap.out), rig::printable(program.sent())) << "the reply and the keys, as sent";
    EXPECT_NE(tap.out.find("\x1b["), std::string::npos) << rig::printable(tap.out);
    EXPECT_NE(tap.out.find("root\r"), std::string::npos);
    // One byte taken alone (the dialer's, ASCII receive's way) is seen too.
    program.far().send("x");
    ASSERT_EQ(com_rx_count(), 1);
    EXPECT_EQ(com_getc(), 'x');
    EXPECT_EQ(tap.in.back(), 'x');
    com_remove_tap(&tap);
    program.host_sends("gone");
    EXPECT_EQ(tap.in.find("gone"), std::string::npos);
}

TEST(LineTap, AMirrorClientWritesOnTheLineFromThePass) {
    rig::Program program;
    AutoSwitches a;
    a.mirror = program.dir().file("m.sock");
    ASSERT_EQ(automation_begin(a), "");
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, a.mirror.c_str(), sizeof addr.sun_path - 1);
    ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(write(fd, "ls\r", 3), 3);
    std::string sent;
    for (int i = 0; i < 400 && sent.size() < 3; ++i) {
        automation_pass();
        sent += program.sent();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(sent, "ls\r");
    program.host_sends("total 0\r\n");
    char buf[64] = {};
    std::string got;
    for (int i = 0; i < 400 && got.size() < 9; ++i) {
        const ssize_t n = recv(fd, buf, sizeof buf, MSG_DONTWAIT);
        if (n > 0) got.append(buf, static_cast<size_t>(n));
        else std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(got, "total 0\r\n");
    close(fd);
    automation_close();
    EXPECT_NE(access(a.mirror.c_str(), F_OK), 0);
}

}  // namespace
