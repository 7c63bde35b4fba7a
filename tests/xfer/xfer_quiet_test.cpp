#include <gtest/gtest.h>

#include "xfer/xfer_quiet.h"

TEST(XferQuiet, FollowsTheSpeedWithinItsBounds) {
    struct Case {
        int n, code;
        uint64_t slack, ms;
    } cases[] = {
        {1029, 1152, 0, 90 + 50},     // a 1K block at 115200: 89.3 ms, rounded up
        {133, 1152, 0, 12 + 50},      // a 128-byte block with CRC
        {0, 1152, 0, 50},             // nothing more to come: the margin alone
        {1029, 192, 0, 536 + 50},     // 19200
        {1029, 96, 0, 1072 + 50},     // 9600
        {1029, 1152, 200, 90 + 250},  // a connection's slack comes on top
        {1029, 24, 0, 2471},          // 2400: never past the fixed 45 ticks
        {1029, 1152, 5000, 2471},
        {0, 3, 0, 134},               // never under four characters (300 baud)
        {133, 0, 0, 2471},            // no speed known: the slowest
    };
    for (const auto& c : cases)
        EXPECT_EQ(xfer_quiet_ms(c.n, c.code, c.slack), c.ms) << c.n << " at " << c.code;
}
