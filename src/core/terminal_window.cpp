/*
 * Holds the terminal window pointer, null until set, and clears that window with the mouse hidden;
 * without one, only the cursor is reset.
 */
#include "core/terminal_window.h"

#include "platform/console.h"
#include "term/scr.h"

namespace {
wn_window* g_window = nullptr;
}

wn_window* terminal_window() { return g_window; }
void set_terminal_window(wn_window* w) { g_window = w; }

void terminal_clear_screen() {
    platform::console().mouse_hide();
    if (g_window) wn_clr(g_window);
    scr_set_cursor(1, 0);
    bios_set_cursor_shape(6, 12);
    platform::console().mouse_show();
}
