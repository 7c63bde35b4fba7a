// The seven display attribute roles every control and menu draws with,
// computed from the live monitor type and window colours.
#pragma once

#include <cstdint>

struct DisplayAttrs {
    uint8_t normal = 0x07;          // window text, borders, control text
    uint8_t focus = 0x70;           // focused control, menu item under the bar
    uint8_t hot = 0x0F;             // hot letters, window titles, current path
    uint8_t disabled = 0x07;        // disabled menu item
    uint8_t disabled_focus = 0x70;  // disabled menu item under the bar
    uint8_t bar = 0x70;             // menu bar and status row
    uint8_t bar_hot = 0x07;         // hot letters of the titles while the bar is active
};

// The program's roles (the current context's).
const DisplayAttrs& display_attrs();
inline uint8_t attr_normal() { return display_attrs().normal; }
inline uint8_t attr_focus() { return display_attrs().focus; }
inline uint8_t attr_hot() { return display_attrs().hot; }
inline uint8_t attr_disabled() { return display_attrs().disabled; }
inline uint8_t attr_disabled_focus() { return display_attrs().disabled_focus; }
inline uint8_t attr_bar() { return display_attrs().bar; }
inline uint8_t attr_bar_hot() { return display_attrs().bar_hot; }

inline constexpr int kMonitorColor = 2;
inline constexpr int kMonitorMono = 3;
inline constexpr int kMonitorLcd = 4;

// The monitor type the screen is drawn for: the live one, except that a
// colour monitor on a console that shows no colour is drawn as monochrome.
int display_monitor_type();

// The roles for a monitor type and colours.
DisplayAttrs display_attrs_for(int monitor_type, int fg, int bg, int hilite);
// Recomputes the roles from display_monitor_type() and the live color_fg,
// color_bg and color_hilite, and puts the console in monochrome
// presentation for a monochrome monitor. Call whenever the monitor type or
// the colours change.
void dlg_attrs_update();
// The same from explicit values (tests, the colour dialog's preview).
void dlg_attrs_compute(int monitor_type, int fg, int bg, int hilite);
