// The seven display attribute roles every control and menu draws with,
// computed from the live monitor type and window colours.
#pragma once

#include <cstdint>

extern uint8_t attr_normal;          // window text, borders, control text
extern uint8_t attr_focus;           // focused control, menu item under the bar
extern uint8_t attr_hot;             // hot letters, window titles, current path
extern uint8_t attr_disabled;        // disabled menu item
extern uint8_t attr_disabled_focus;  // disabled menu item under the bar
extern uint8_t attr_bar;             // menu bar and status row
extern uint8_t attr_bar_hot;         // hot letters of the titles while the bar is active

inline constexpr int kMonitorColor = 2;
inline constexpr int kMonitorMono = 3;
inline constexpr int kMonitorLcd = 4;

// Recomputes the roles from live().monitor_type, color_fg, color_bg and
// color_hilite. Call whenever the monitor type or the colours change.
void dlg_attrs_update();
// The same from explicit values (tests, the colour dialog's preview).
void dlg_attrs_compute(int monitor_type, int fg, int bg, int hilite);
