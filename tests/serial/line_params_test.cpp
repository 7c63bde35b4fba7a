// New line parameters on the open port: the port stays open, and what was
// received before and while the parameters change is all kept.
#include <gtest/gtest.h>

#include <string>

#include "rig/memory_port.h"
#include "serial/com.h"
#include "settings/views.h"

namespace {

// Takes what waits now, in pieces of up to 256 bytes. A result of 0 or below ends the loop, so an
// error looks like the end of the data.
std::string read_all() {
    std::string out;
    uint8_t buf[256];
    int n;
    while ((n = com_read(buf, sizeof buf)) > 0) out.append(reinterpret_cast<char*>(buf), static_cast<size_t>(n));
    return out;
}

struct Change {
    const char* name;
    char parity;
    int data_bits, stop_bits, baud_code, xon_xoff;
};

// Each row is applied to a port newly opened with E, 7, 2, not to the result of the row before.
const Change kChanges[] = {
    {"format for a transfer", 'N', 8, 1, 96, 0},
    {"format back", 'E', 7, 2, 96, 1},
    {"speed", 'E', 7, 2, 1152, 1},
};

}  // namespace

TEST(LineParams, ChangedOnTheOpenPortKeepEveryReceivedByte) {
    for (const Change& c : kChanges) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(rig::open_memory_port({'E', 7, 2}));
        auto& far = rig::memory_far();
        far.send("before ");
        // Starting from the current view keeps the fields that the row does not name.
        LineView l = line_view();
        l.parity = c.parity;
        l.data_bits = c.data_bits;
        l.stop_bits = c.stop_bits;
        l.baud_code = c.baud_code;
        EXPECT_EQ(com_reopen(l, c.xon_xoff, 15), 0);
        far.send("after");
        // The first text was still unread during the change, so one read shows that both parts
        // survived, in order.
        EXPECT_EQ(read_all(), "before after");
        EXPECT_TRUE(far.program_open());
        EXPECT_EQ(far.reconfigures(), 1);
        EXPECT_EQ(far.params().parity, c.parity);
        EXPECT_EQ(far.params().data_bits, c.data_bits);
        EXPECT_EQ(far.params().stop_bits, c.stop_bits);
        rig::close_memory_port();
    }
}

TEST(LineParams, ALineThatHasGoneIsOpenedAnew) {
    ASSERT_TRUE(rig::open_memory_port({}));
    auto& far = rig::memory_far();
    far.set_gone(true);
    // This query notices that the line has gone. The line coming back does not open the port
    // again, so com_set_params fails with -1, while com_reopen falls back to a full open and the
    // count of reconfigures stays 0.
    EXPECT_EQ(com_line_state(), LineState::Closed);
    far.set_gone(false);
    EXPECT_EQ(com_set_params('N', 1, 8, 96, 0, 1, 3), -1);
    LineView l = line_view();
    EXPECT_EQ(com_reopen(l, l.xon_xoff, l.tx_timeout), 0);
    EXPECT_EQ(far.reconfigures(), 0);
    EXPECT_EQ(com_line_state(), LineState::Open);
    rig::close_memory_port();
}
