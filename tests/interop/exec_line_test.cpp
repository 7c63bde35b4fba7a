// exec:COMMAND against real programs: what the child is told, the child kept
// across a close and open, hung up by DTR, and its end seen as the host
// hanging up.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/clock.h"
#include "rig/net.h"
#include "rig/rig.h"
#include "serial/com.h"
#include "serial/port_map.h"
#include "settings/views.h"

namespace {

class ExecLine : public ::testing::Test {
protected:
    void SetUp() override {
        rig::reset();
        platform::clock_use_real();
        com_close();
    }
    void TearDown() override {
        com_close();
        com_set_port_spec(1, "");
    }
    static int open_on(const std::string& command) {
        com_set_port_spec(1, "exec:" + command);
        return com_open(1, 'N', 1, 8, 96, 0, 0, 3, 0);
    }
    // What arrives until want has (or 5 s pass).
    std::string receive_until(const std::string& want) {
        rig::wait_for([&] {
            while (com_rx_count() > 0) got_.push_back(static_cast<char>(com_getc()));
            return got_.find(want) != std::string::npos;
        }, 5000, 10);
        return got_;
    }
    // The text after tag up to the line's end, from what has arrived.
    std::string after(const std::string& tag) {
        const size_t at = got_.rfind(tag);
        if (at == std::string::npos) return "";
        const size_t from = at + tag.size();
        return got_.substr(from, got_.find('\r', from) - from);
    }
    std::string got_;
};

TEST_F(ExecLine, TheChildIsToldTheTerminalTypeAndWindow) {
    struct Case {
        const char* type;  // as a telnet host is told it
        const char* term;
    } cases[] = {{"VT102", "vt102"}, {"ANSI", "ansi"}, {"DUMB", "dumb"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        com_close();
        got_.clear();
        com_set_terminal_type(c.type);
        // A command of its own each time (the same spec keeps its child).
        ASSERT_EQ(open_on(std::string("echo term=$TERM size=$(stty size) end; sleep 5 # ") + c.type), 0)
            << com_open_error();
        receive_until(" end");
        EXPECT_EQ(after("term="), std::string(c.term) + " size=24 80 end");
    }
}

TEST_F(ExecLine, KeptAcrossACloseHungUpByDtrAndStartedAnewByAnOpen) {
    ASSERT_EQ(open_on("echo pid=$$; exec cat"), 0) << com_open_error();
    receive_until("\r\n");
    const std::string first = after("pid=");
    ASSERT_FALSE(first.empty()) << got_;

    // Closed and opened again: the same child, and its reader reads on.
    com_close();
    ASSERT_EQ(open_on("echo pid=$$; exec cat"), 0);
    com_puts("ping\r");
    EXPECT_NE(receive_until("ping\r\n").find("ping\r\n"), std::string::npos) << got_;

    // DTR off hangs it up: the host has gone.
    com_dtr_off();
    EXPECT_TRUE(rig::wait_for([] { return com_line_state() == LineState::Closed; }, 5000, 10));
    EXPECT_EQ(com_carrier(), 0);

    // Opened again (Alt-R): a new child.
    got_.clear();
    LineView l;  // COM1, 8-N-1
    ASSERT_EQ(com_reopen(l, 0, 3), 0) << com_open_error();
    receive_until("\r\n");
    const std::string second = after("pid=");
    EXPECT_FALSE(second.empty()) << got_;
    EXPECT_NE(second, first);
    EXPECT_EQ(com_line_state(), LineState::Open);
}

TEST_F(ExecLine, TheChildsEndIsTheHostHangingUp) {
    ASSERT_EQ(open_on("echo bye"), 0);
    EXPECT_NE(receive_until("bye").find("bye"), std::string::npos);
    EXPECT_TRUE(rig::wait_for([] { return com_line_state() == LineState::Closed; }, 5000, 10));
    EXPECT_EQ(com_port_has_modem(), false) << "no modem strings for a program";
}

TEST_F(ExecLine, NoCommandDoesNotOpen) {
    EXPECT_EQ(open_on(""), 2);
    EXPECT_EQ(com_open_error(), "exec: no command given");
}

}  // namespace
