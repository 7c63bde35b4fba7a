/*
 * Runs the serial port's flow control against an in-memory far end on the virtual clock. On the
 * receive side the far end sends bytes, and the tests look at the XOFF, XON and RTS that come back
 * and at how many bytes wait. On the transmit side a peer's XOFF or a CTS that is off holds the
 * output until it is lifted or the transmit timeout ends. take_sent() hands over what the port
 * sent since the last call and forgets it, so leftovers must be taken before the next check. Each
 * test opens the port with its own options; the fixture closes it.
 */
#include "line_fixture.h"
#include <algorithm>

namespace {

using Flow = MemoryLineTest;

// Stopping the peer: strictly more than 3072 waiting.
TEST_F(Flow, XoffOnlyAboveHighWaterAndOnlyOnce) {
    ASSERT_EQ(open({.xon_xoff = 1}), 0);
    send_n(3072);
    EXPECT_EQ(far().take_sent(), "");
    send_n(1);
    EXPECT_EQ(far().take_sent(), "\x13");
    send_n(500);
    EXPECT_EQ(far().take_sent(), "") << "no second XOFF before a release";
    EXPECT_TRUE(far().rts()) << "RTS untouched without rts_cts";
}

// The receive side stores what the device delivered as one run: the peer
// is stopped when some byte of the run left more than 3072 waiting, once,
// and what exceeds the ring's room is dropped.
TEST_F(Flow, OneRunAcrossTheMarkStopsThePeerOnce) {
    // The ring holds 4095 bytes here. With 4000 waiting only 95 of a run of 200 fit, so 105 are
    // dropped; a run of 5000 into the empty ring loses 905.
    struct Case {
        int before, run;  // bytes waiting, then one run of
        bool stopped;
        uint64_t dropped;
    } cases[] = {{0, 3072, false, 0}, {0, 3073, true, 0}, {3000, 73, true, 0}, {3000, 72, false, 0},
                 {0, 5000, true, 5000 - 4095}, {4000, 200, true, 105}};
    for (const Case& c : cases) {
        ASSERT_EQ(open({.rts_cts = 1, .xon_xoff = 1}), 0);
        send_n(c.before);
        const uint64_t dropped0 = serial::com_line().dropped();
        // With 4000 bytes sent first, the XOFF has already gone out before the run, so the run
        // itself must not send another.
        const bool stopped_before = !far().take_sent().empty();
        send_n(c.run);
        const std::string sent = far().take_sent();
        EXPECT_EQ(sent, c.stopped && !stopped_before ? "\x13" : "") << c.before << "+" << c.run;
        EXPECT_EQ(far().rts(), !c.stopped) << c.before << "+" << c.run;
        EXPECT_EQ(serial::com_line().dropped() - dropped0, c.dropped) << c.before << "+" << c.run;
        EXPECT_EQ(com_rx_count(), std::min(c.before + c.run, 4095));
        com_close();
        far().take_sent();  // the XON of the close
    }
}

TEST_F(Flow, RtsDropsAboveHighWaterWithoutXoffWhenSoftwareFlowOff) {
    ASSERT_EQ(open({.rts_cts = 1, .xon_xoff = 0}), 0);
    send_n(3072);
    EXPECT_TRUE(far().rts());
    send_n(1);
    EXPECT_FALSE(far().rts());
    EXPECT_EQ(far().take_sent(), "");
}

// The RTS rule differs from the XOFF one: RTS raised by hand while 3073 bytes wait is dropped
// again by the next byte, although the peer was not released in between.
TEST_F(Flow, RtsDroppedAgainForBytesAboveTheMark) {
    ASSERT_EQ(open({.rts_cts = 1, .xon_xoff = 0}), 0);
    send_n(3073);
    com_rts_on();  // e.g. the Xmodem engine raising it meanwhile
    send_n(1);
    EXPECT_FALSE(far().rts());
}

// Releasing the peer: strictly fewer than 1024 waiting, at the start of
// com_getc (so the XON goes out at the getc after the one that left 1023).
TEST_F(Flow, GetcReleasesBelowLowWater) {
    ASSERT_EQ(open({.rts_cts = 1, .xon_xoff = 1}), 0);
    send_n(3100);
    ASSERT_EQ(far().take_sent(), "\x13");
    ASSERT_FALSE(far().rts());
    // The last com_getc in here sees 1025 waiting and leaves 1024, so none has yet seen fewer than
    // 1024.
    drain_to(1024);
    EXPECT_EQ(far().take_sent(), "");
    EXPECT_FALSE(far().rts());
    com_getc();  // sees 1024 waiting, leaves 1023
    EXPECT_EQ(far().take_sent(), "");
    EXPECT_FALSE(far().rts());
    com_getc();  // sees 1023
    EXPECT_EQ(far().take_sent(), "\x11");
    EXPECT_TRUE(far().rts());
    drain_to(0);
    com_getc();
    EXPECT_EQ(far().take_sent(), "") << "one XON per XOFF";
}

TEST_F(Flow, ReadReleasesAtItsEnd) {
    ASSERT_EQ(open({.rts_cts = 1, .xon_xoff = 1}), 0);
    send_n(3100);
    far().take_sent();
    uint8_t buf[4096];
    // com_read looks at the count after taking its bytes. 2076 of the 3100 leave 1024, which is
    // not below the mark; one more leaves 1023 and releases the peer within the same call, where
    // com_getc would need a further call.
    EXPECT_EQ(com_read(buf, 3100 - 1024), 3100 - 1024);
    EXPECT_EQ(far().take_sent(), "") << "1024 waiting";
    EXPECT_EQ(com_read(buf, 1), 1);
    EXPECT_EQ(far().take_sent(), "\x11");
    EXPECT_TRUE(far().rts());
}

TEST_F(Flow, FlushLeavesNothingPending) {
    ASSERT_EQ(open({.xon_xoff = 1}), 0);
    send_n(3100);
    far().take_sent();
    com_flush_rx();
    EXPECT_EQ(com_rx_count(), 0);
    // The sent bytes are looked at only after this call, so the test accepts the XON from the
    // flush or from the com_getc on the empty ring.
    com_getc();
    EXPECT_EQ(far().take_sent(), "\x11");
}

// A close empties the ring; the stopped peer is released then, and the next
// open stops it again at the mark.
TEST_F(Flow, CloseReleasesAStoppedPeer) {
    ASSERT_EQ(open({.xon_xoff = 1}), 0);
    send_n(3073);
    ASSERT_EQ(far().take_sent(), "\x13");
    com_close();
    EXPECT_EQ(far().take_sent(), "\x11");
    ASSERT_EQ(open({.xon_xoff = 1}), 0);
    send_n(3073);
    EXPECT_EQ(far().take_sent(), "\x13");
}

TEST_F(Flow, PutsStopsAtNulOr4096Bytes) {
    ASSERT_EQ(open({.xon_xoff = 0}), 0);
    // The 2 bytes before the NUL and the first 4096 of the 5000 go out, 4098 in all. A longer text
    // is cut without an error, so a caller must compare the result with its length.
    EXPECT_EQ(com_puts("ab\0cd"), 2);
    std::string big(5000, 'x');
    EXPECT_EQ(com_puts(big.c_str()), 4096);
    EXPECT_EQ(far().take_sent().size(), 2u + 4096u);
    EXPECT_EQ(com_puts(""), 0);
}

TEST_F(Flow, GetcOnEmptyRingReturnsZeroAndChangesNothing) {
    ASSERT_EQ(open(), 0);
    EXPECT_EQ(com_getc(), 0);
    EXPECT_EQ(com_rx_count(), 0);
    EXPECT_EQ(far().take_sent(), "");
    // The explicit length keeps the NUL in the string. A received NUL and an empty ring both give
    // 0 from com_getc; only com_rx_count tells them apart.
    far().send(std::string("\0x", 2));
    EXPECT_EQ(com_rx_count(), 2);
    EXPECT_EQ(com_getc(), 0);
    EXPECT_EQ(com_getc(), 'x');
}

TEST_F(Flow, ReceivedXonXoffReachTheProgram) {
    ASSERT_EQ(open({.xon_xoff = 1}), 0);
    // The literals are split because a hex escape takes every hex digit that follows: \x13b would
    // be read as one character.
    far().send("a\x13" "b\x11");
    uint8_t buf[8];
    ASSERT_EQ(com_read(buf, 8), 4);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), 4), "a\x13" "b\x11");
}

// A peer that ignores flow control: new bytes are dropped once the ring is
// full (4095 waiting with flow control, 65535 without), the stored ones
// stay intact and in order.
TEST_F(Flow, FloodFarAboveRingSizeDropsNewBytes) {
    struct Case {
        LineOptions options;
        int capacity;
    } cases[] = {{{.xon_xoff = 1}, 4095}, {{.rts_cts = 1, .xon_xoff = 0}, 4095}, {{.xon_xoff = 0}, 65535}};
    std::string flood;
    // Repeating digits make a lost or misplaced byte show in the comparison. Of the 100000 bytes
    // 95905 are dropped at a capacity of 4095, and 34465 at 65535.
    for (int i = 0; i < 100000; ++i) flood.push_back(static_cast<char>('0' + i % 10));
    for (const Case& c : cases) {
        ASSERT_EQ(open(c.options), 0);
        uint64_t dropped0 = serial::com_line().dropped();
        far().send(flood);
        EXPECT_EQ(com_rx_count(), c.capacity);
        EXPECT_EQ(serial::com_line().dropped() - dropped0, 100000u - static_cast<uint64_t>(c.capacity));
        std::string got(static_cast<size_t>(c.capacity), '\0');
        ASSERT_EQ(com_read(reinterpret_cast<uint8_t*>(got.data()), c.capacity), c.capacity);
        EXPECT_EQ(got, flood.substr(0, static_cast<size_t>(c.capacity)));
        far().send("z");
        // Once the ring has been read empty it takes new bytes again, and the dropped ones do not
        // turn up later.
        EXPECT_EQ(com_getc(), 'z');
        com_close();
        far().take_sent();
    }
}

TEST_F(Flow, FlowBytesInAFloodStillCount) {
    ASSERT_EQ(open({.xon_xoff = 1}), 0);
    send_n(5000);
    far().send("\x13");  // dropped from the ring, but the peer said XOFF
    EXPECT_EQ(com_xoff_held(), 1);
}

// Transmit side.
TEST_F(Flow, PeerXoffHoldsPutcUntilXon) {
    ASSERT_EQ(open({.xon_xoff = 1, .tx_timeout = 3}), 0);
    far().send("\x13");
    // The XON is due at 2000 ms, inside the timeout of 3 seconds. The virtual clock moves only as
    // the wait idles, so the elapsed time can be checked exactly.
    far().after(2000, [&] { far().send("\x11"); });
    uint64_t t0 = platform::millis();
    EXPECT_EQ(com_putc('A'), 0);
    EXPECT_EQ(platform::millis() - t0, 2000u);
    EXPECT_EQ(far().take_sent(), "A");
}

TEST_F(Flow, PeerXoffTimesOutPutc) {
    ASSERT_EQ(open({.xon_xoff = 1, .tx_timeout = 3}), 0);
    far().send("\x13");
    uint64_t t0 = platform::millis();
    EXPECT_EQ(com_putc('A'), -2);
    uint64_t waited = platform::millis() - t0;
    // A timeout of 3 may end after 2000 ms, which leaves room for a first second that is already
    // partly over; the upper bound has 100 ms to spare.
    EXPECT_GE(waited, 2000u);
    EXPECT_LE(waited, 3100u);
    EXPECT_EQ(far().take_sent(), "");
    EXPECT_EQ(com_xoff_held(), 1);
}

// com_putc lets these two bytes through while the peer holds the output, and the clock has not
// moved, so it did not wait either.
TEST_F(Flow, PutcNeverHoldsXonOrXoff) {
    ASSERT_EQ(open({.xon_xoff = 1}), 0);
    far().send("\x13");
    uint64_t t0 = platform::millis();
    EXPECT_EQ(com_putc(0x11), 0);
    EXPECT_EQ(com_putc(0x13), 0);
    EXPECT_EQ(platform::millis(), t0);
    EXPECT_EQ(far().take_sent(), "\x11\x13");
}

TEST_F(Flow, WriteHasNoExemptionAndKeepsWhatWasSent) {
    ASSERT_EQ(open({.xon_xoff = 1, .tx_timeout = 3}), 0);
    // The peer answers B with XOFF, so C is held until the timeout. The result is then -2 and not
    // the count of 2: A and B are gone, and the caller cannot learn that from the result.
    far().on_byte([&](uint8_t b) {
        if (b == 'B') far().send("\x13");
    });
    EXPECT_EQ(com_puts("ABCD"), -2);
    EXPECT_EQ(far().take_sent(), "AB");
    const uint8_t xon = 0x11;
    // The same byte that com_putc would let through times out in com_write.
    EXPECT_EQ(com_write(&xon, 1), -2);
    far().send("\x11");
    EXPECT_EQ(com_puts("CD"), 2);
    EXPECT_EQ(far().take_sent(), "CD");
}

TEST_F(Flow, PeerXoffIgnoredWhenXonXoffOff) {
    ASSERT_EQ(open({.xon_xoff = 0}), 0);
    far().send("\x13");
    // The peer's XOFF is recorded even with the option off, but it holds nothing until the option
    // is on. It stays recorded until an XON or com_xoff_clear.
    EXPECT_EQ(com_xoff_held(), 1);
    EXPECT_EQ(com_putc('A'), 0);
    EXPECT_EQ(com_puts("BC"), 2);
    EXPECT_EQ(far().take_sent(), "ABC");
    com_xoff_clear();
    EXPECT_EQ(com_xoff_held(), 0);
}

TEST_F(Flow, CtsOffTimesOutOnlyWithRtsCts) {
    struct Case {
        int rts_cts;
        int result;
    } cases[] = {{1, -2}, {0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rts_cts);
        // Each case needs a closed port and a fresh far end, since the case before left CTS off.
        com_close();
        far().reset();
        ASSERT_EQ(open({.rts_cts = c.rts_cts, .xon_xoff = 0}), 0);
        far().set_cts(false);
        EXPECT_EQ(com_putc('A'), c.result);
        EXPECT_EQ(com_puts("BC"), c.result == 0 ? 2 : -2);
        EXPECT_EQ(far().take_sent(), c.result == 0 ? "ABC" : "");
    }
}

TEST_F(Flow, CtsComingOnLetsTheByteGo) {
    ASSERT_EQ(open({.rts_cts = 1, .xon_xoff = 0, .tx_timeout = 3}), 0);
    far().set_cts(false);
    far().after(1500, [&] { far().set_cts(true); });
    EXPECT_EQ(com_putc('A'), 0);
    EXPECT_EQ(far().take_sent(), "A");
}

TEST_F(Flow, WaitsSleepInsteadOfSpinning) {
    ASSERT_EQ(open({.xon_xoff = 1, .tx_timeout = 15}), 0);
    far().send("\x13");
    // A timeout of 15 seconds should take about 15 wake-ups; the limit of 20 leaves a few to
    // spare, while a polling loop would go far beyond it.
    uint64_t idles = platform::idle_count();
    EXPECT_EQ(com_putc('A'), -2);
    // One wake-up per second of the transmit timer, not one per poll.
    EXPECT_LE(platform::idle_count() - idles, 20u);
}

}  // namespace
