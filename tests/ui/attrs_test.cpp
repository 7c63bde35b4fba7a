// The seven attribute roles for every monitor type, and the monochrome
// drawing of a console that shows no colour.
#include <gtest/gtest.h>

#include "platform/console.h"
#include "rig/rig.h"
#include "settings/setup.h"
#include "ui/attrs.h"

namespace {

struct Case {
    int monitor, fg, bg, hi;
    DisplayAttrs want;  // normal, focus, hot, disabled, disabled_focus, bar, bar_hot
};

const Case kCases[] = {
    // Colour (0 and 2, 1 as well): B*16+F, F*16+B+8, B*16+H+8, B*16+F+8,
    // F*16+B, F*16+B, F*16+B+8.
    {2, 1, 7, 7, {0x71, 0x1F, 0x7F, 0x79, 0x17, 0x17, 0x1F}},
    {0, 1, 7, 7, {0x71, 0x1F, 0x7F, 0x79, 0x17, 0x17, 0x1F}},
    {1, 2, 0, 14, {0x02, 0x28, 0x0E, 0x0A, 0x20, 0x20, 0x28}},
    {2, 7, 1, 15, {0x17, 0x79, 0x1F, 0x1F, 0x71, 0x71, 0x79}},
    {2, 0, 0, 0, {0x00, 0x08, 0x08, 0x08, 0x00, 0x00, 0x08}},
    {2, 7, 7, 15, {0x77, 0x7F, 0x7F, 0x7F, 0x77, 0x77, 0x7F}},
    // Out of range colours keep to their bits.
    {2, 9, 15, 31, {0x71, 0x1F, 0x7F, 0x79, 0x17, 0x17, 0x1F}},
    // Monochrome: normal 7, titles 15, status and highlight 112.
    {3, 1, 7, 7, {7, 112, 15, 7, 112, 112, 7}},
    {3, 0, 7, 0, {7, 112, 15, 7, 112, 112, 7}},
    // LCD: normal 7, titles, status and highlight 112.
    {4, 1, 7, 7, {7, 112, 112, 7, 112, 112, 7}},
};

void expect_roles(const DisplayAttrs& a, const DisplayAttrs& w) {
    EXPECT_EQ(a.normal, w.normal);
    EXPECT_EQ(a.focus, w.focus);
    EXPECT_EQ(a.hot, w.hot);
    EXPECT_EQ(a.disabled, w.disabled);
    EXPECT_EQ(a.disabled_focus, w.disabled_focus);
    EXPECT_EQ(a.bar, w.bar);
    EXPECT_EQ(a.bar_hot, w.bar_hot);
}

TEST(AttrRoles, FormulasForEveryMonitorType) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.monitor << " " << c.fg << " " << c.bg << " " << c.hi);
        expect_roles(display_attrs_for(c.monitor, c.fg, c.bg, c.hi), c.want);
    }
}

TEST(AttrRoles, FollowTheLiveSettingsAndTheConsole) {
    for (bool color : {true, false}) {
        for (const Case& c : kCases) {
            SCOPED_TRACE(testing::Message() << color << " " << c.monitor);
            rig::reset();
            platform::console().set_shows_color(color);
            setup_block& l = live();
            l.monitor_type = static_cast<int16_t>(c.monitor);
            l.color_fg = static_cast<uint8_t>(c.fg);
            l.color_bg = static_cast<uint8_t>(c.bg);
            l.color_hilite = static_cast<uint8_t>(c.hi);
            dlg_attrs_update();
            // Without colour a colour monitor is drawn by the monochrome rules.
            const bool mono = c.monitor == 3 || (!color && c.monitor != 4);
            expect_roles(display_attrs(), mono ? kCases[7].want : c.want);
            EXPECT_EQ(platform::console().monochrome(), mono);
        }
    }
}

}  // namespace
