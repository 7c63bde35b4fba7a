// Color Setup and Hardware Setup through their keys, and dialogs opened on
// setup values out of range.
#include <string>

#include "cfg_fixture.h"
#include "platform/console.h"
#include "term/scr.h"
#include "ui/msg.h"
#include "ui/wn.h"

namespace {

using cfgtest::Cfg;
using cfgtest::down;

// Color Setup opens at row 3, column 10: its inside starts at (4, 11). The
// sample's frame has its top-left corner at inside (9, 31).
constexpr int kSampleRow = 4 + 9, kSampleCol = 11 + 31;

void set_colors(int fg, int bg, int hi) {
    live().color_fg = static_cast<uint8_t>(fg);
    live().color_bg = static_cast<uint8_t>(bg);
    live().color_hilite = static_cast<uint8_t>(hi);
}

TEST_F(Cfg, ColorSetupNeedsAColourMonitor) {
    for (int type : {3, 4}) {
        live().monitor_type = static_cast<int16_t>(type);
        seen = 0;
        watch_for("Not in Color Mode", {enter()});
        cfg_colors();
        EXPECT_EQ(seen, 1);
        EXPECT_EQ(rig::find_row(" Color Setup "), -1);
    }
}

TEST_F(Cfg, TheSampleFollowsTheCursorAndCancelChangesNothing) {
    keys({down()});  // foreground Blue -> Green
    later(500, [this] {
        shown = std::to_string(rig::attr_at(kSampleRow, kSampleCol)) + " " +
                std::to_string(rig::attr_at(kSampleRow + 4, 11 + 34));
        rig::press(esc());
    });
    cfg_colors();
    EXPECT_EQ(shown, std::to_string(0x72) + " " + std::to_string(0x7F));
    EXPECT_EQ(live().color_fg, 1);
    EXPECT_EQ(attr_bar(), 0x17);
}

TEST_F(Cfg, DefaultThenCancelLeavesTheLiveColours) {
    set_colors(2, 0, 14);
    cfg_apply_colors();
    dlg_attrs_update();
    keys({rig::alt('d')});
    later(500, [this] {
        shown = std::to_string(rig::attr_at(kSampleRow, kSampleCol));
        focus_after_save = cfg_color_dialog()->focus;
        rig::press(esc());
    });
    cfg_colors();
    EXPECT_EQ(shown, std::to_string(0x71));  // the sample in the defaults
    EXPECT_EQ(focus_after_save, 3);
    EXPECT_EQ(live().color_fg, 2);
    EXPECT_EQ(live().color_bg, 0);
    EXPECT_EQ(live().color_hilite, 14);
}

TEST_F(Cfg, OkRepaintsRowZeroKeepingTheStatusText) {
    status_message("Hello");
    keys({down(), rig::alt('o')});
    cfg_colors();
    EXPECT_EQ(live().color_fg, 2);
    EXPECT_EQ(attr_bar(), 0x27);
    EXPECT_EQ(attr_normal(), 0x72);
    EXPECT_EQ(rig::attr_at(0, 0), 0x27);
    EXPECT_EQ(rig::attr_at(0, 79), 0x27);
    EXPECT_EQ(rig::row_text(0, 42, 5), "Hello");
    EXPECT_EQ(rig::attr_at(0, 42), 0x27);
    EXPECT_EQ(setup_record().color_fg, 1);  // Ok keeps the file
    EXPECT_EQ(wn_open_count(), 0);
}

TEST_F(Cfg, SaveStoresTheColoursAndStays) {
    // Background: Down on White, the last line, does nothing; highlight 7 -> 9.
    keys({tab(), down(), tab(), down(), down(), rig::alt('s')});
    later(500, [this] {
        focus_after_save = cfg_color_dialog()->focus;
        saved_size = tmp.read("kxsetup.dat").size();
        rig::press(enter());
    });
    cfg_colors();
    EXPECT_EQ(focus_after_save, 3);
    EXPECT_EQ(saved_size, kSetupSize);
    const setup_block& r = setup_record();
    EXPECT_EQ(r.color_fg, live().color_fg);
    EXPECT_EQ(r.color_bg, live().color_bg);
    EXPECT_EQ(r.color_hilite, live().color_hilite);
    EXPECT_EQ(live().color_hilite, 9);
}

TEST_F(Cfg, HardwareColourOnAMonochromeAdapterKeepsBlackAndWhite) {
    platform::console().set_shows_color(false);
    watch_for("Need A Color Monitor", {enter()});
    keys({tab(), rig::alt('o')});
    cfg_hardware();
    EXPECT_EQ(seen, 1);
    EXPECT_EQ(live().monitor_type, 3);
    EXPECT_EQ(attr_normal(), 7);
    EXPECT_EQ(attr_bar(), 112);
    EXPECT_TRUE(platform::console().monochrome());
}

// A console without colours (NO_COLOR, a terminal that has none) refuses
// Color for this session only: saving the printer port keeps the saved
// monitor type; B&W chosen by the user is saved as such.
TEST_F(Cfg, HardwareSaveOnANoColourConsoleKeepsTheSavedMonitorType) {
    struct Case {
        int monitor_downs;
        int saved_type;
    } cases[] = {{0, 2}, {1, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.monitor_downs);
        setup_record().monitor_type = 2;
        live().monitor_type = 2;
        live().printer_port = 0;
        platform::console().set_shows_color(false);
        keys({down(), tab()});  // LPT2
        for (int i = 0; i < c.monitor_downs; ++i) keys({down()});
        keys({rig::alt('s')});
        // Color answers "Need A Color Monitor"; its box takes the Enter.
        if (c.monitor_downs == 0) keys({enter()});
        keys({esc()});
        cfg_hardware();
        EXPECT_EQ(live().monitor_type, 3);
        EXPECT_EQ(setup_record().printer_port, 1);
        EXPECT_EQ(setup_record().monitor_type, c.saved_type);
        EXPECT_EQ(wn_open_count(), 0);
    }
}

TEST_F(Cfg, HardwarePrinterPortAndMonitorType) {
    struct Case {
        int printer_downs, monitor_downs;
        int printer_port, monitor_type;
        uint8_t hot;
    } cases[] = {
        {1, 2, 1, 4, 112},   // LPT2, LCD
        {2, 1, 2, 3, 15},    // LPT3, B&W
        {0, 0, 0, 2, 0x7F},  // LPT1, Color: the colours from Color Setup
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.monitor_type);
        live().printer_port = 0;
        live().monitor_type = 2;
        for (int i = 0; i < c.printer_downs; ++i) keys({down()});
        keys({tab()});
        for (int i = 0; i < c.monitor_downs; ++i) keys({down()});
        keys({rig::alt('o')});
        cfg_hardware();
        EXPECT_EQ(live_printer_port(), c.printer_port);
        EXPECT_EQ(live().monitor_type, c.monitor_type);
        EXPECT_EQ(attr_hot(), c.hot);
        EXPECT_EQ(platform::console().monochrome(), c.monitor_type == 3);
        EXPECT_EQ(setup_record().monitor_type, 2);  // Ok keeps the file
    }
}

TEST_F(Cfg, HardwareSaveStoresAndRedrawsTheWindow) {
    keys({tab(), down(), rig::alt('s')});  // B&W
    later(500, [this] {
        // Hardware Setup at row 4, column 20: its frame in the new normal.
        shown = std::to_string(rig::attr_at(4, 20)) + " " + std::to_string(rig::attr_at(5, 21));
        focus_after_save = -1;
        rig::press(enter());
    });
    cfg_hardware();
    EXPECT_EQ(shown, "7 7");
    EXPECT_EQ(setup_record().monitor_type, 3);
    EXPECT_EQ(tmp.read("kxsetup.dat").size(), kSetupSize);
}

TEST_F(Cfg, ANoColourConsoleIsDrawnAsMonochrome) {
    platform::console().set_shows_color(false);
    dlg_attrs_update();
    EXPECT_EQ(display_monitor_type(), 3);
    EXPECT_EQ(attr_normal(), 7);
    EXPECT_EQ(attr_hot(), 15);
    EXPECT_EQ(live().monitor_type, 2);  // the setup keeps its value
    watch_for("Not in Color Mode", {enter()});
    cfg_colors();
    EXPECT_EQ(seen, 1);
}

// Values no dialog offers: the dialogs open on sane choices and index no
// table past its end.
TEST_F(Cfg, DialogsOpenOnValuesOutOfRange) {
    setup_block& l = live();
    l.printer_port = 9;
    l.color_fg = 200;
    l.color_bg = 99;
    l.color_hilite = 250;
    l.vt_underline_color = 99;
    l.emulation = 42;
    l.vt_tab_count = 50;
    l.vt_tab_stops[0] = -7;
    cfg_apply_setup();
    keys({esc()});
    cfg_colors();
    keys({esc()});
    cfg_hardware();
    keys({esc()});
    cfg_terminal_options();
    l.emulation = 2;
    keys({rig::alt('e'), esc(), esc()});
    cfg_terminal_options();
    EXPECT_EQ(wn_open_count(), 0);
    EXPECT_EQ(ran_dry, 0);
    l.monitor_type = 77;
    keys({esc()});
    cfg_hardware();
    EXPECT_EQ(wn_open_count(), 0);
}

TEST_F(Cfg, ASetupFileOutOfRangeIsRepairedBeforeTheDialogsSeeIt) {
    setup_block bad = setup_record();
    bad.monitor_type = 9;
    bad.printer_port = 7;
    bad.color_fg = 12;
    bad.color_hilite = 16;
    bad.emulation = 7;
    bad.vt_underline_color = 16;
    bad.local_echo = 2;
    bad.vt_tab_stops[3] = 81;
    tmp.write("kxsetup.dat", std::string(reinterpret_cast<const char*>(&bad), sizeof bad));
    ASSERT_EQ(setup_load(), 1);
    EXPECT_TRUE(setup_was_repaired());
    const setup_block& l = live();
    EXPECT_EQ(l.monitor_type, 2);
    EXPECT_EQ(l.printer_port, 0);
    EXPECT_EQ(l.color_fg, 1);
    EXPECT_EQ(l.color_hilite, 7);
    EXPECT_EQ(l.emulation, 1);
    EXPECT_EQ(l.vt_underline_color, 4);
    EXPECT_FALSE(term_switch(TermSwitch::LocalEcho));
    EXPECT_STREQ(dlg_edit_text(cfg_vt_dialog(), 3), "9 17 25 33 41 49 57 65 73 ");
}

}  // namespace
