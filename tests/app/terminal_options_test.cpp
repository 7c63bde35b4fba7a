// Terminal Options through the keys, each switch read where it matters:
// typing, receiving, the port's flow control, the dialer's view.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "config/cfg.h"
#include "rig/program.h"
#include "serial/com.h"
#include "serial/com_internal.h"
#include "settings/setup.h"
#include "settings/views.h"
#include "term/scr.h"
#include "ui/wn.h"

namespace {

using rig::Program;
namespace sc = platform::scan;

platform::Key tab() { return {9, sc::Tab}; }
platform::Key space() { return rig::ch(' '); }
platform::Key enter() { return {13, sc::Enter}; }

// Keys for the dialog: Tab to the box, then the rest.
void to_box(int box) {
    for (int i = 0; i < box; ++i) rig::press(tab());
}

struct Case {
    int box;
    TermSwitch sw;
    bool before;
    // What the switch's consumer does with the box toggled by Space and Ok.
    std::function<void(Program&)> consumer;
};

const Case kCases[] = {
    {0, TermSwitch::LocalEcho, false,
     [](Program& p) {
         p.user_types("hi");
         EXPECT_EQ(rig::row_text(2, 0, 2), "hi");
     }},
    {1, TermSwitch::CrToCrLf, false,
     [](Program& p) {
         p.user_types("a\r");
         EXPECT_EQ(p.sent(), "a\r\n");
     }},
    // Space alone leaves the port's flow control as it was.
    {2, TermSwitch::XonXoff, false,
     [](Program&) { EXPECT_FALSE(serial::com_line().xon_xoff()); }},
    {3, TermSwitch::LineWrap, false, [](Program&) {}},
    {4, TermSwitch::RtsCts, false, [](Program&) { EXPECT_FALSE(serial::com_line().rts_cts()); }},
    {5, TermSwitch::DestructiveBs, false,
     [](Program& p) {
         p.host_sends("ab\b");
         EXPECT_EQ(rig::row_text(2, 0, 2), "a ");
     }},
    {6, TermSwitch::RedialOnBusy, true, [](Program&) { EXPECT_EQ(live().redial_on_busy, 0); }},
    {7, TermSwitch::Autobaud, true, [](Program&) { EXPECT_EQ(live().autobaud, 0); }},
};

TEST(TerminalOptions, EachBoxIsTheSwitchItsConsumerReads) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.box);
        Program p;
        p.sent();  // the line's record starts empty for each case
        EXPECT_EQ(term_switch(c.sw), c.before);
        to_box(c.box);
        rig::press(space());
        rig::press(rig::alt('o'));
        cfg_terminal_options();
        EXPECT_EQ(term_switch(c.sw), !c.before);
        EXPECT_EQ(wn_open_count(), 1);  // only the terminal window
        c.consumer(p);
    }
}

TEST(TerminalOptions, EnterOnAFlowBoxGivesThePortItsStateAndKeepsItOpen) {
    struct Flow {
        int box;
        bool (serial::Line::*state)() const;
        int16_t setup_block::*field;
    } flows[] = {{2, &serial::Line::xon_xoff, &setup_block::xon_xoff},
                 {4, &serial::Line::rts_cts, &setup_block::rts_cts}};
    for (const Flow& f : flows) {
        SCOPED_TRACE(f.box);
        Program p;
        p.far().send("kept");
        to_box(f.box);
        rig::press(space());
        rig::press(enter());
        rig::press(rig::alt('c'));  // Cancel does not undo a box
        cfg_terminal_options();
        EXPECT_TRUE((serial::com_line().*f.state)());
        EXPECT_EQ(live().*f.field, 1);
        EXPECT_EQ(com_rx_count(), 4) << "the port stayed open";
    }
}

TEST(TerminalOptions, TheScriptsSetTheSwitches) {
    Program p;
    set_term_switch(TermSwitch::LocalEcho, true);
    p.user_types("x");
    EXPECT_EQ(rig::row_text(2, 0, 1), "x");
    set_term_switch(TermSwitch::XonXoff, true);
    EXPECT_TRUE(term_switch(TermSwitch::XonXoff));
    EXPECT_EQ(live().xon_xoff, 0);  // the port's flow control is given apart
}

}  // namespace
