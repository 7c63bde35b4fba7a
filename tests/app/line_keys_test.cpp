// The modem lines on row 0 and the keys that drive DTR and RTS, on the
// in-memory line whose far end sets CTS, DSR, DCD and RI: the display
// follows the far end, the user's DTR and RTS stay through a reopen, and
// COMn.lines_at_open decides what an open does to them.
#include <gtest/gtest.h>

#include <string>

#include "app/line_keys.h"
#include "platform/keys.h"
#include "rig/program.h"
#include "serial/com.h"

namespace {

namespace sc = platform::scan;
using rig::Program;

std::string row0_lines() { return rig::row_text(0, 57, 23); }
std::string status_area() { return rig::row_text(0, 42, 14); }
void press(uint8_t scan, Program& p) {
    rig::press(rig::key(scan));
    p.run();
}

}  // namespace

TEST(LineKeys, Row0ShowsTheModemLinesLiveAndTheSettingsAgain) {
    Program p;
    const std::string settings = row0_lines();
    press(sc::ShiftF1, p);
    EXPECT_EQ(row0_lines(), "DTR RTS|CTS DSR DCD -- ");
    p.far().set_cts(false);
    p.far().set_dsr(false);
    p.far().set_ri(true);
    p.run();
    EXPECT_EQ(row0_lines(), "DTR RTS|--- --- DCD RI ");
    press(sc::ShiftF1, p);
    EXPECT_EQ(row0_lines(), settings);
}

TEST(LineKeys, DtrAndRtsToggleAndStayThroughAReopen) {
    Program p;
    press(sc::ShiftF1 + 1, p);
    EXPECT_FALSE(p.far().dtr());
    EXPECT_EQ(status_area(), "DTR off       ");
    press(sc::ShiftF1 + 2, p);
    EXPECT_FALSE(p.far().rts());
    EXPECT_EQ(status_area(), "RTS off       ");
    p.reopen();
    EXPECT_FALSE(p.far().dtr()) << "the user's DTR is kept by an open";
    EXPECT_FALSE(p.far().rts());
    press(sc::ShiftF1 + 1, p);
    EXPECT_TRUE(p.far().dtr());
}

TEST(LineKeys, APulseDropsDtrOnceAndRaisesItAgain) {
    Program p;
    const int drops = p.far().dtr_drops();
    press(sc::ShiftF1 + 3, p);
    EXPECT_EQ(p.far().dtr_drops(), drops + 1);
    EXPECT_TRUE(p.far().dtr());
    EXPECT_EQ(status_area(), "DTR pulsed    ");
}

TEST(LineKeys, LinesAtOpenRaiseKeepOrLower) {
    const struct {
        serial::OpenLines lines;
        bool dtr;
    } kOpens[] = {
        {serial::OpenLines::Lower, false},
        {serial::OpenLines::Keep, false},  // as the last open left them
        {serial::OpenLines::Raise, true},
        {serial::OpenLines::Keep, true},
    };
    Program p;
    for (const auto& o : kOpens) {
        com_set_port_open_lines(1, o.lines);
        p.reopen();
        EXPECT_EQ(p.far().dtr(), o.dtr) << static_cast<int>(o.lines);
        if (o.lines != serial::OpenLines::Keep) {
            EXPECT_EQ(p.far().rts(), o.dtr);
        }
    }
}
