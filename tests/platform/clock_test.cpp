#include <gtest/gtest.h>

#include <ctime>

#include "platform/clock.h"
#include "platform/idle.h"

namespace {

TEST(Clock, TicksPerDay) {
    EXPECT_EQ(platform::ticks_from_ms_of_day(0), 0u);
    EXPECT_EQ(platform::ticks_from_ms_of_day(platform::kMsPerDay - 1), platform::kTicksPerDay - 1);
    // 18.2065 ticks a second
    EXPECT_EQ(platform::ticks_from_ms_of_day(1000), 18u);
    EXPECT_EQ(platform::ticks_from_ms_of_day(10000), 182u);
}

TEST(Clock, VirtualTimeMovesOnlyWhenIdling) {
    platform::clock_use_virtual(0);
    uint64_t t0 = platform::millis();
    EXPECT_EQ(platform::millis(), t0);
    platform::idle_for(10000);
    EXPECT_EQ(platform::millis(), t0 + 10000);
    EXPECT_EQ(platform::bios_ticks(), 182u);
    platform::clock_use_real();
}

TEST(Clock, VirtualMidnightWraps) {
    platform::clock_use_virtual(platform::kMsPerDay - 500);
    platform::idle_for(1000);
    EXPECT_EQ(platform::millis_of_day(), 500u);
    EXPECT_EQ(platform::bios_ticks(), 9u);  // 500 ms into the day
    platform::clock_use_real();
}

// The real day clock runs on the monotonic clock but tells the local time.
TEST(Clock, RealTimeOfDayIsTheLocalTime) {
    platform::clock_use_real();
    const std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    const uint64_t expected = (static_cast<uint64_t>(local.tm_hour) * 3600 + local.tm_min * 60 + local.tm_sec) * 1000;
    const uint64_t got = platform::millis_of_day();
    const uint64_t apart = (got + platform::kMsPerDay - expected) % platform::kMsPerDay;
    EXPECT_TRUE(apart < 3000 || apart > platform::kMsPerDay - 3000) << got << " against " << expected;
    // Read again and again, the tick count never goes back (but at midnight).
    uint32_t last = platform::bios_ticks();
    for (int i = 0; i < 100000; ++i) {
        const uint32_t now = platform::bios_ticks();
        EXPECT_TRUE(now >= last || last - now > platform::kTicksPerDay / 2) << last << " then " << now;
        last = now;
    }
}

// A wake given while one is pending writes nothing more, and none is lost:
// each wait after a wake returns.
TEST(Idle, EveryWakeEndsAWait) {
    platform::clock_use_real();
    for (int round = 0; round < 3; ++round) {
        platform::wake();
        if (round == 1) platform::wake();
        const uint64_t deadline = platform::millis() + 60000;
        platform::idle_until(deadline);
        EXPECT_LT(platform::millis(), deadline) << "round " << round;
    }
}

// Outside the terminal's batched wait received bytes wake at once and are
// never held back in the device.
TEST(Idle, ReceivedBytesWakeEveryOtherWaitAtOnce) {
    platform::clock_use_real();
    platform::wake_received();
    const uint64_t deadline = platform::millis() + 60000;
    platform::idle_until(deadline);
    EXPECT_LT(platform::millis(), deadline);
    // A batched wait without a stream is woken the same way.
    platform::wake_received();
    platform::idle_until_batched(deadline, 0);
    EXPECT_LT(platform::millis(), deadline);
}

// The frame of a sustained stream: 16 ms at first, doubled while bytes keep
// coming, up to the cap; a quiet frame or input starts again at 16 ms.
TEST(Idle, StreamFrameGrowsWhileTheStreamFlows) {
    using platform::kStreamFrameCapMs;
    struct Case {
        uint64_t frame_ms;
        bool received, input;
        uint64_t next_ms;
    } cases[] = {
        {0, true, false, 16},                                   // first frame of a stream
        {16, true, false, 32},   {32, true, false, 64},          // doubling
        {64, true, false, kStreamFrameCapMs},                    // up to the cap
        {kStreamFrameCapMs, true, false, kStreamFrameCapMs},     // and no further
        {kStreamFrameCapMs, false, false, 16},                   // a quiet frame
        {kStreamFrameCapMs, true, true, 16},                     // a key or mouse event
        {64, false, true, 16},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(platform::next_stream_frame_ms(c.frame_ms, c.received, c.input), c.next_ms)
            << c.frame_ms << " received " << c.received << " input " << c.input;
    }
}

// The wait is never longer than three quarters of the line's hold bound.
TEST(Idle, StreamBatchIsBoundByTheLine) {
    struct Case {
        uint64_t frame_ms, hold_ms, batch_ms;
    } cases[] = {
        {100, 177, 100},          // 115200 bit/s: the frame
        {100, 22, 15},            // 921600 bit/s: the line
        {16, 22, 15},
        {16, 2133, 16},           // 9600 bit/s
        {100, UINT64_MAX, 100},   // no line open
        {100, 1, 1},              // never 0 (that is no batch at all)
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::stream_batch_ms(c.frame_ms, c.hold_ms), c.batch_ms) << c.frame_ms << " " << c.hold_ms;
}

}  // namespace
