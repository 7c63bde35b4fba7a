// The program's telnet line against a real telnet server (inetutils
// telnetd on loopback): what the server's login program reads, and what
// the host's shell learns of the terminal.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/clock.h"
#include "rig/net.h"
#include "rig/rig.h"
#include "rig/telnet_server.h"
#include "serial/com.h"
#include "serial/port_map.h"
#include "settings/setup.h"
#include "settings/views.h"

namespace {

class Telnetd : public ::testing::Test {
protected:
    void SetUp() override {
        if (!rig::TelnetServer::available()) GTEST_SKIP() << "telnetd is not installed";
        rig::reset();
        platform::clock_use_real();
        setup_defaults();
        com_close();
        ASSERT_TRUE(server_.start());
    }
    void TearDown() override {
        hang_up();
        com_set_port_spec(2, "");
        com_set_terminal_type("ANSI");
        server_.stop();
    }
    // Opens COM2 to the server as the program does, with the emulation live.
    void connect(int emulation) {
        com_set_port_spec(2, "telnet:127.0.0.1:" + std::to_string(server_.port()));
        setup_block& l = live();
        l.com_port = 2;
        l.emulation = static_cast<int16_t>(emulation);
        LineView v = line_view();
        ASSERT_EQ(com_reopen(v, v.xon_xoff, v.tx_timeout), 0);
    }
    // A network line outlives a close of the port; DTR off ends it.
    void hang_up() {
        if (com_is_open()) com_dtr_off();
        com_close();
    }
    // Reads until `want` has arrived (or 10 s have passed).
    std::string receive_until(const std::string& want) {
        rig::wait_for([&] {
            uint8_t buf[4096];
            int k;
            while ((k = com_read(buf, sizeof buf)) > 0) got_.append(reinterpret_cast<char*>(buf), static_cast<size_t>(k));
            return got_.find(want) != std::string::npos;
        }, 10000, 10);
        return got_;
    }
    void log_in() {
        ASSERT_NE(receive_until("login: ").find("login: "), std::string::npos) << got_;
        com_puts("guest\r");
        size_t before = server_.logins().size();
        ASSERT_TRUE(rig::wait_for([&] { return server_.logins().size() > before; }, 10000, 10));
    }
    rig::TelnetServer server_;
    std::string got_;
};

TEST_F(Telnetd, TheLoginProgramReadsTheTypedNameFirst) {
    connect(4);  // VT102
    log_in();
    EXPECT_EQ(server_.logins(), std::vector<std::string>{"guest"});
}

TEST_F(Telnetd, TheHostsShellSeesTheWindowSizeAndTerminalType) {
    // One after another on the same program: each connection tells the
    // emulation live at the time. telnetd hands the type to the host in
    // lower case, as terminfo names it.
    struct Case {
        int emulation;
        const char* term;
    } cases[] = {{4, "vt102"}, {0, "ansi"}, {2, "vt100"}, {3, "vt52"}, {1, "dumb"}};
    for (const auto& [emulation, term] : cases) {
        SCOPED_TRACE(term);
        got_.clear();
        connect(emulation);
        log_in();
        ASSERT_NE(receive_until("$ ").find("$ "), std::string::npos) << got_;
        got_.clear();
        com_puts("echo S=`stty size` T=$TERM.\r");
        std::string want = std::string("S=24 80 T=") + term + ".";
        EXPECT_NE(receive_until(want).find(want), std::string::npos) << got_;
        hang_up();
    }
}

}  // namespace
