#include <gtest/gtest.h>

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

}  // namespace
