// Time stamps on the virtual clock (the day begins at 12:00:00.000): the
// line buffer records when each line's first character came, its viewer
// shows them with T, and a capture writes each line with its time of day or
// the time since it began (capture_time).
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "platform/clock.h"
#include "platform/idle.h"
#include "rig/program.h"
#include "settings/conf.h"
#include "term/capture.h"
#include "term/line_times.h"
#include "term/linebuf.h"

namespace {

using rig::Program;

// The view index of the line n back from the one being filled.
int back(int n) { return lb_capacity - 1 - n; }

}  // namespace

TEST(LineTimes, EachLineHasTheTimeItsFirstCharacterCame) {
    Program p;
    const uint64_t t0 = platform::millis_of_day();
    p.host_sends("one\r\n");
    platform::idle_for(1234);
    p.host_sends("tw");
    platform::idle_for(500);  // the rest of the line later: the line's time stays
    p.host_sends("o\r\n");
    EXPECT_EQ(std::string(lb_line_text(back(2), nullptr)), "one");
    EXPECT_EQ(lb_line_time(back(2)), t0);
    EXPECT_EQ(lb_line_time(back(1)), t0 + 1234);
    EXPECT_EQ(lb_line_time(back(0)), kNoLineTime) << "nothing came on the line being filled";
    EXPECT_EQ(line_time_text(12 * 3600000u + 61001), "12:01:01.001");
}

TEST(LineTimes, TheViewerShowsTheTimeColumnWithT) {
    Program p;
    p.host_sends("first line\r\n");
    const std::string t = line_time_text(lb_line_time(back(1)));
    rig::press(rig::alt('l'));
    rig::press(rig::ch('t'));
    std::string with, without;
    p.far().after(10, [&] {
        const int r = rig::find_row("first line");
        with = r >= 0 ? rig::row_text(r) : "";
        rig::press(rig::ch('t'));
        p.far().after(10, [&] {
            const int r2 = rig::find_row("first line");
            without = r2 >= 0 ? rig::row_text(r2) : "";
            rig::press(rig::ch('\x1b'));
        });
    });
    p.run();
    EXPECT_EQ(with.substr(0, 23), t + " first line") << with;
    EXPECT_EQ(without.substr(0, 10), "first line") << without;
}

TEST(LineTimes, CaptureWritesEachLineWithItsTime) {
    const struct {
        const char* setting;
        std::regex want;
    } kCases[] = {
        {"none", std::regex("one\r\ntwo\r\n")},
        {"elapsed", std::regex("0:00:00\\.000 one\r\n0:00:01\\.500 two\r\n")},
        {"clock", std::regex("\\d{4}-\\d\\d-\\d\\d 12:00:\\d\\d\\.\\d{3} one\r\n\\d{4}-\\d\\d-\\d\\d 12:00:\\d\\d\\.\\d{3} two\r\n")},
    };
    for (const auto& c : kCases) {
        Program p;
        ASSERT_EQ(conf().set(ConfKey::CaptureTime, 0, c.setting), "");
        const std::string path = p.dir().file(std::string("cap-") + c.setting);
        ASSERT_TRUE(cap_open(path));
        p.host_sends("one\r\n");
        platform::idle_for(1500);
        p.host_sends("two\r\n");
        cap_close();
        const std::string got = p.dir().read(std::string("cap-") + c.setting);
        EXPECT_TRUE(std::regex_match(got, c.want)) << c.setting << ": " << got;
    }
}
