/*
 * Turns a monitor type and window colours into the attribute bytes of the current UI context, from
 * which controls and menus draw. dlg_attrs_update reads the live settings, passes them through
 * dlg_attrs_compute to display_attrs_for, then sets the console's monochrome mode from the same
 * type. display_attrs_for touches no shared state, so it can also serve without changing the
 * screen's roles.
 */
#include "ui/attrs.h"

#include "platform/console.h"
#include "settings/views.h"
#include "ui/context.h"

const DisplayAttrs& display_attrs() { return ui::context().attrs; }

DisplayAttrs display_attrs_for(int monitor_type, int fg, int bg, int hilite) {
    auto b = [](int v) { return static_cast<uint8_t>(v & 0xFF); };
    DisplayAttrs a;
    if (monitor_type == kMonitorMono || monitor_type == kMonitorLcd) {
        bool lcd = monitor_type == kMonitorLcd;
        a.normal = 7;
        a.focus = 112;
        a.hot = lcd ? 112 : 15;
        a.disabled = 7;
        a.disabled_focus = 112;
        a.bar = 112;
        a.bar_hot = 7;
        return a;
    }
    fg &= 7;
    bg &= 7;
    hilite &= 15;
    a.normal = b(bg * 16 + fg);
    // Background sits in the high four bits: fg 7 on bg 1 gives normal 23 and, swapped and bright,
    // focus 121.
    a.focus = b(fg * 16 + bg + 8);
    // Bright: the intensity bit, which a highlight of 8..15 has already
    // (adding 8 would carry into the background).
    a.hot = b(bg * 16 + (hilite | 8));
    a.disabled = b(bg * 16 + fg + 8);
    a.disabled_focus = b(fg * 16 + bg);
    a.bar = b(fg * 16 + bg);
    a.bar_hot = b(fg * 16 + bg + 8);
    return a;
}

void dlg_attrs_compute(int monitor_type, int fg, int bg, int hilite) {
    ui::context().attrs = display_attrs_for(monitor_type, fg, bg, hilite);
}

int display_monitor_type() {
    const int type = live_monitor_type();
    if (type == kMonitorMono || type == kMonitorLcd) return type;
    return platform::console().shows_color() ? type : kMonitorMono;
}

void dlg_attrs_update() {
    DisplayView v = display_view();
    const int type = display_monitor_type();
    dlg_attrs_compute(type, v.fg, v.bg, v.hilite);
    platform::console().set_monochrome(type == kMonitorMono);
}
