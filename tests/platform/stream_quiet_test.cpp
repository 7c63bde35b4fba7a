// A stream's frame ends when the line goes quiet: its last bytes are shown
// within one 60 Hz frame, and the frame still grows while bytes keep coming.
#include "platform/stream_quiet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/clock.h"
#include "platform/idle.h"
#include "rig/rig.h"

namespace {

TEST(QuietGap, ThreeCharacterTimesAtLeastTheFloor) {
    struct Case {
        uint64_t hold_ms, gap_ms;
    } cases[] = {
        {22, 2},           // 921600 bit/s: the floor
        {177, 2},          // 115200
        {2133, 4},         // 9600: 3.1 ms, rounded up
        {8533, 13},        // 2400
        {68266, 100},      // 300
        {UINT64_MAX, 2},   // no line speed
    };
    for (const auto& c : cases) EXPECT_EQ(platform::quiet_gap_ms(c.hold_ms, 2048), c.gap_ms) << c.hold_ms;
}

// A line that brings `chunk` bytes every `every_us` from 0 until end_us.
struct Stream {
    int chunk;
    uint64_t every_us, end_us;
    uint64_t arrived(uint64_t us) const {
        const uint64_t until = std::min(us, end_us - 1);
        return static_cast<uint64_t>(chunk) * (until / every_us + 1);
    }
    uint64_t last_us() const { return (end_us - 1) / every_us * every_us; }
};

// The main loop's frames over a stream, on the virtual clock: the first
// bytes wake a quiet wait at once; a batched wait runs its frame unless its
// looks find the line quiet; the pass after a wait draws what came, and the
// next wait shows it (at most once every 16 ms). Returns when the last
// byte was shown; *frames: the batched waits while the stream flowed,
// *looks: the looks at the line.
uint64_t shown_at(const Stream& line, uint64_t gap_ms, int* frames, int* looks) {
    platform::clock_use_virtual(0);
    const auto now_us = [] { return platform::millis() * 1000; };
    uint64_t frame_ms = 0, taken = 0, last_present = 0, shown = 0;
    bool presented_once = false;
    *frames = *looks = 0;
    platform::QuietWatch watch;
    const uint64_t total = line.arrived(line.end_us);
    while (shown < total) {
        bool quiet = false;
        if (frame_ms == 0) {
            // A quiet wait: the next bytes end it at once.
            if (line.arrived(now_us()) == taken) {
                const uint64_t next_us = (now_us() / line.every_us + 1) * line.every_us;
                platform::clock_advance((next_us - now_us() + 999) / 1000);
            }
        } else {
            if (now_us() < line.end_us) ++*frames;
            const uint64_t end = platform::millis() + frame_ms;
            if (!watch.begin(platform::millis(), line.arrived(now_us()), gap_ms)) {
                platform::clock_advance(frame_ms);
            }
            while (platform::millis() < end && !quiet) {
                const uint64_t to = std::min(end, watch.next_look());
                platform::clock_advance(to > platform::millis() ? to - platform::millis() : 1);
                if (platform::millis() >= end) break;
                ++*looks;
                quiet = watch.look(platform::millis(), line.arrived(now_us()));
            }
        }
        // The pass draws what came; the next wait presents it.
        const uint64_t drawn = line.arrived(now_us());
        const bool received = drawn > taken;
        taken = drawn;
        if (taken > shown) {
            if (presented_once && platform::millis() < last_present + 16)
                platform::clock_advance(last_present + 16 - platform::millis());
            last_present = platform::millis();
            presented_once = true;
            shown = taken;
        }
        const uint64_t before = frame_ms;
        frame_ms = platform::stream_frame_after(frame_ms, received, false, quiet);
        if (frame_ms > 0) frame_ms = std::min<uint64_t>(frame_ms, platform::kStreamFrameCapMs);
        if (before == 0 && frame_ms > 0) watch.stream(taken);
    }
    const uint64_t at = platform::millis();
    platform::clock_use_real();
    return at;
}

TEST(QuietWatch, LastByteShownWithinAFrameAndTheFrameGrowsWhileItFlows) {
    struct Case {
        const char* line;
        Stream stream;
        uint64_t gap_ms;
        uint64_t within_ms;
    } cases[] = {
        // 115200 bit/s from a UART's FIFO: 14-16 bytes every 1.3 ms.
        {"115200, 2 KB", {15, 1300, 178000}, 2, 16},
        {"115200, a prompt", {15, 1300, 3000}, 2, 16},
        {"9600, 2 KB a byte at a time", {1, 1042, 2133000}, 4, 16},
        {"921600 in runs", {120, 1300, 30000}, 2, 16},
        // At 2400 bit/s three characters take 12.5 ms: the tail waits that
        // long, and one look more at most.
        {"2400", {1, 4167, 1000000}, 13, 2 * 13 + 1},
        // A long stream is watched for its first kQuietWatchBytes only; its
        // end shows within the longest frame, and the show after it.
        {"115200 for 5 s", {15, 1300, 5000000}, 2, platform::kStreamFrameCapMs + 16},
    };
    for (const auto& c : cases) {
        int frames = 0, looks = 0;
        const uint64_t last_ms = c.stream.last_us() / 1000;
        const uint64_t at = shown_at(c.stream, c.gap_ms, &frames, &looks);
        EXPECT_LE(at - last_ms, c.within_ms) << c.line;
        // The growing frame: 16, 32, 64, then 125 ms while bytes come,
        // never a frame per look.
        const uint64_t flow_ms = c.stream.end_us / 1000;
        EXPECT_LE(frames, static_cast<int>(3 + flow_ms / platform::kStreamFrameCapMs + 1)) << c.line;
        // Looks only over the stream's first kQuietWatchBytes (and the
        // frame that crosses them).
        const uint64_t watched_ms = platform::kQuietWatchBytes * c.stream.every_us / 1000 / static_cast<uint64_t>(c.stream.chunk);
        const uint64_t look_ms = platform::quiet_look_ms(c.gap_ms);
        EXPECT_LE(looks, static_cast<int>((std::min(watched_ms, flow_ms) + platform::kStreamFrameCapMs) / look_ms + 2))
            << c.line;
    }
}

TEST(QuietWatch, ALookBeforeItsTimeSeesNothing) {
    platform::QuietWatch w;
    w.begin(100, 50, 2);
    EXPECT_EQ(w.next_look(), 100 + platform::kQuietLookMs);
    EXPECT_FALSE(w.look(101, 50));  // early: not a look
    EXPECT_FALSE(w.look(106, 60));  // bytes came: on to the next look
    EXPECT_EQ(w.next_look(), 112u);
    EXPECT_TRUE(w.look(112, 60));   // nothing came since: quiet
}

TEST(StreamFrame, APauseEndsTheStreamsFrames) {
    struct Case {
        uint64_t frame_ms;
        bool received, input, went_quiet;
        uint64_t next_ms;
    } cases[] = {
        {0, true, false, false, 16},    // a stream begins
        {32, true, false, false, 64},   // goes on growing
        {64, true, false, true, 0},     // its last bytes came and it paused
        {64, false, false, false, 0},   // nothing came
        {64, true, true, false, 16},    // a key
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::stream_frame_after(c.frame_ms, c.received, c.input, c.went_quiet), c.next_ms)
            << c.frame_ms << " " << c.received << c.input << c.went_quiet;
}

// The terminal's batched wait on the real clock, with a parked reader that
// reports what came: it ends as quiet only when a look found nothing new.
class CountingReader : public platform::ParkedReader {
public:
    int64_t step = 0;     // added to the count at every look
    int64_t count = 0;    // -1: the reader cannot tell
    bool park() override { return true; }
    void take() override {}
    void release() override {}
    int64_t arrived() override {
        if (count >= 0) count += step;
        return count;
    }
};

TEST(BatchedWait, EndsAsQuietOnlyWhenALookFindsNothingNew) {
    struct Case {
        const char* line;
        int64_t count, step;
        bool quiet;
    } cases[] = {
        {"the line went quiet", 10, 0, true},
        {"bytes keep coming", 10, 16, false},
        {"a device that cannot tell", -1, 0, false},
    };
    for (const auto& c : cases) {
        rig::reset();
        platform::clock_use_real();
        CountingReader reader;
        reader.count = c.count;
        reader.step = c.step;
        platform::set_parked_reader(&reader);
        platform::idle_until_batched(platform::kForever, 30);
        EXPECT_EQ(platform::last_wait_went_quiet(), c.quiet) << c.line;
        // Any other wait is not a stream's frame.
        platform::idle_until(platform::millis());
        EXPECT_FALSE(platform::last_wait_went_quiet()) << c.line;
        platform::set_parked_reader(nullptr);
    }
}

// The rest of a sequence the host has not sent yet: the first wait for it
// ends when the line is quiet, the next runs its frame (no wake-up every
// look while the host pauses inside a sequence).
TEST(BatchedWait, TheRestOfASequenceIsWaitedForAFrameOnceTheLineIsQuiet) {
    rig::reset();
    platform::clock_use_real();
    CountingReader reader;
    reader.count = 10;
    platform::set_parked_reader(&reader);
    platform::idle_until_batched(platform::kForever, 30);  // the frame
    platform::idle_until_input_batched(platform::millis() + 30, 30);
    EXPECT_TRUE(platform::last_wait_went_quiet());
    platform::idle_until_input_batched(platform::millis() + 30, 30);
    EXPECT_FALSE(platform::last_wait_went_quiet());
    // The terminal's next frame looks again.
    platform::idle_until_batched(platform::kForever, 30);
    EXPECT_TRUE(platform::last_wait_went_quiet());
    platform::set_parked_reader(nullptr);
}

}  // namespace
