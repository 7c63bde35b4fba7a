// A host that stops reading: sends give up at the transmit time-out, the
// keyboard ends the wait, replies are bounded, a failed line is marked gone.
#include <string>

#include "line_fixture.h"
#include "platform/console.h"
#include "platform/keys.h"

namespace {

using StalledHost = MemoryLineTest;

const platform::Key kEsc{27, platform::scan::Esc};
const platform::Key kAltQ{0, platform::alt_letter_scan('q')};

TEST_F(StalledHost, SendsGiveUpAtTheTransmitTimeout) {
    struct Case {
        const char* name;
        int tx_timeout;
        long room;  // bytes the host takes before it stops reading
        int (*send)();
    } cases[] = {
        {"com_putc", 3, 0, [] { return com_putc('x'); }},
        {"com_write", 3, 1, [] { return com_write(reinterpret_cast<const uint8_t*>("hello"), 5); }},
        {"com_puts", 15, 3, [] { return com_puts("ATZ\r"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        far().reset();
        ASSERT_EQ(open({0, 0, c.tx_timeout}), 0);
        far().set_room(c.room);
        uint64_t start = platform::millis();
        EXPECT_EQ(c.send(), -2);
        EXPECT_EQ(platform::millis() - start, static_cast<uint64_t>(c.tx_timeout) * 1000);
        EXPECT_EQ(far().sent().size(), static_cast<size_t>(c.room));
        com_close();
    }
}

TEST_F(StalledHost, KeysEndTheWait) {
    struct Case {
        const char* name;
        platform::Key key;
        bool stays_queued;
    } cases[] = {{"Esc", kEsc, false}, {"Alt-Q", kAltQ, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        rig::reset();
        far().reset();
        far().install_idle_hook();
        ASSERT_EQ(open({0, 0, 15}), 0);
        far().set_room(0);
        const platform::Key other = rig::ch('a');
        far().after(500, [] { platform::console().push_key(rig::ch('a')); });
        far().after(1000, [&] { platform::console().push_key(c.key); });
        uint64_t start = platform::millis();
        EXPECT_EQ(com_putc('x'), -2);
        EXPECT_EQ(platform::millis() - start, 1000u);  // not the 15 s time-out
        platform::Console& con = platform::console();
        // The key typed meanwhile is still there for the main loop.
        ASSERT_TRUE(con.key_waiting());
        EXPECT_EQ(con.read_key(), other);
        EXPECT_EQ(con.key_waiting(), c.stays_queued);
        com_close();
    }
}

TEST_F(StalledHost, HeldByXoffTheKeyboardStaysLive) {
    ASSERT_EQ(open({0, 1, 15}), 0);
    far().send("\x13");  // XOFF, never released
    far().after(2000, [] { platform::console().push_key(kEsc); });
    uint64_t start = platform::millis();
    EXPECT_EQ(com_putc('x'), -2);
    EXPECT_LE(platform::millis() - start, 3000u);
    EXPECT_EQ(far().sent(), "");
}

TEST_F(StalledHost, RepliesAreBoundedAndDropped) {
    ASSERT_EQ(open({0, 0, 3}), 0);
    far().set_room(100);
    const std::string cpr = "\x1b[24;80R";
    int queued = 0;
    for (int i = 0; i < 100000; ++i) queued += com_reply(cpr.c_str());
    // The host took 100 bytes; at most the queue waits behind them.
    EXPECT_EQ(far().sent().size(), 100u);
    EXPECT_LE(static_cast<size_t>(queued) * cpr.size(), 100 + serial::Line::kReplyRoom);
    EXPECT_GT(serial::com_line().replies_dropped(), 0u);
    // The host reads again: the queue drains without a wait; whole replies only.
    far().set_room(-1);
    uint64_t idles = platform::idle_count();
    com_drain_replies();
    EXPECT_EQ(platform::idle_count(), idles);
    std::string sent = far().take_sent();
    EXPECT_LE(sent.size(), 100 + serial::Line::kReplyRoom);
    EXPECT_EQ(sent.size(), static_cast<size_t>(queued) * cpr.size());
    EXPECT_EQ(sent.size() % cpr.size(), 0u);
    EXPECT_EQ(sent.substr(sent.size() - cpr.size()), cpr);
}

// A far end whose buffers take everything (a socket with a large window)
// still gets only the reply budget: a burst, then a trickle per second.
TEST_F(StalledHost, AFloodOfRequestsGetsABudgetOfReplies) {
    ASSERT_EQ(open({0, 0, 3}), 0);
    const std::string cpr = "\x1b[24;80R";
    for (int i = 0; i < 100000; ++i) com_reply(cpr.c_str());
    size_t burst = far().take_sent().size();
    EXPECT_LE(burst, serial::Line::kReplyRoom);
    EXPECT_GE(burst, serial::Line::kReplyRoom - cpr.size());
    platform::clock_advance(1000);
    for (int i = 0; i < 100000; ++i) com_reply(cpr.c_str());
    size_t later = far().take_sent().size();
    EXPECT_LE(later, serial::Line::kReplyRefillPerSec);
    EXPECT_GE(later, serial::Line::kReplyRefillPerSec - cpr.size());
    // A single report after a quiet while goes out.
    platform::clock_advance(100);
    EXPECT_TRUE(com_reply(cpr.c_str()));
    EXPECT_EQ(far().take_sent(), cpr);
}

TEST_F(StalledHost, QueuedRepliesGoBeforeLaterWrites) {
    ASSERT_EQ(open({0, 0, 3}), 0);
    far().set_room(2);
    com_reply("\x1b[0n");
    far().after(100, [this] { far().set_room(-1); });
    EXPECT_EQ(com_puts("ab"), 2);
    EXPECT_EQ(far().sent(), "\x1b[0nab");
}

TEST_F(StalledHost, AFailedLineIsGone) {
    ASSERT_EQ(open(), 0);
    EXPECT_FALSE(com_line_gone());
    far().set_gone(true);
    EXPECT_EQ(com_putc('x'), 0);  // taken and lost, no wait
    EXPECT_TRUE(com_line_gone());
    EXPECT_EQ(com_reply("\x1b[0n"), 0);
    com_close();
    far().set_gone(false);
    ASSERT_EQ(open(), 0);
    EXPECT_FALSE(com_line_gone());
}

}  // namespace
