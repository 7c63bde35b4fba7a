// The line's state on screen: a host that hangs up or a carrier that drops
// shows in the status area and in the row-0 line settings, the screen stays,
// typing into a closed line beeps once, and Alt-R opens the line again.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "app/main_loop.h"
#include "platform/console.h"
#include "rig/program.h"
#include "serial/com.h"

namespace {

using rig::Program;

std::string status_area() { return rig::row_text(0, 42, 14); }
std::string line_settings() { return rig::row_text(0, 57, 23); }
bool offline() { return line_settings().find("offline") != std::string::npos; }

struct Loss {
    const char* name;
    std::function<void(serial::MemoryFar&)> lose;
    std::function<void(serial::MemoryFar&)> restore;  // the user's or the host's way back
    const char* status;
    LineState state;
};

const Loss kLosses[] = {
    {"host hangs up", [](serial::MemoryFar& f) { f.set_gone(true); },
     [](serial::MemoryFar& f) {
         f.set_gone(false);
         rig::press(rig::alt('r'));
     },
     "Disconnected  ", LineState::Closed},
    {"carrier drops", [](serial::MemoryFar& f) { f.set_dcd(false); },
     [](serial::MemoryFar& f) { f.set_dcd(true); }, "Carrier lost  ", LineState::NoCarrier},
};

}  // namespace

TEST(LineWatch, LossIsShownTheScreenStaysAndTheLineComesBack) {
    for (const Loss& c : kLosses) {
        SCOPED_TRACE(c.name);
        Program p;
        const std::string normal = line_settings();
        p.host_sends("Welcome");
        c.lose(p.far());
        p.run();
        EXPECT_EQ(com_line_state(), c.state);
        EXPECT_EQ(status_area(), c.status);
        EXPECT_TRUE(offline()) << line_settings();
        EXPECT_EQ(rig::row_text(2, 0, 7), "Welcome");

        c.restore(p.far());
        p.run();
        EXPECT_EQ(com_line_state(), LineState::Open);
        EXPECT_EQ(status_area(), std::string(14, ' '));
        EXPECT_EQ(line_settings(), normal);
        p.sent();
        p.user_types("ok");
        EXPECT_EQ(p.sent(), "ok");
    }
}

TEST(LineWatch, TypingIntoAClosedLineBeepsOnceAndSaysSo) {
    Program p;
    p.far().set_gone(true);
    p.run();
    const int bells = platform::console().bells();
    p.user_types("a");
    EXPECT_EQ(platform::console().bells(), bells + 1);
    EXPECT_EQ(status_area(), "No connection ");
    p.user_types("bcd");
    EXPECT_EQ(platform::console().bells(), bells + 1);
    EXPECT_EQ(p.sent(), "");
}

TEST(LineWatch, ACarrierNeverSeenIsNotALoss) {
    Program p;
    p.far().set_dcd(false);
    p.reopen();  // opened without carrier (a null-modem cable, a modem on hook)
    p.run();
    EXPECT_EQ(com_line_state(), LineState::Open);
    EXPECT_FALSE(offline());
    p.sent();
    p.user_types("AT\r");
    EXPECT_EQ(p.sent(), "AT\r");
}
