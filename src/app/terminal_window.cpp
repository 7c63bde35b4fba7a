/*
 * Keeps the terminal window's pointer in the program context; clearing skips a null window but
 * still resets the cursor, with the mouse hidden meanwhile.
 */
#include "app/terminal_window.h"

#include "app/context.h"
#include "platform/console.h"
#include "term/scr.h"

wn_window* terminal_window() { return app::context().terminal_window; }
void set_terminal_window(wn_window* w) { app::context().terminal_window = w; }

void terminal_clear_screen() {
    platform::console().mouse_hide();
    if (wn_window* w = terminal_window()) wn_clr(w);
    scr_set_cursor(1, 0);
    bios_set_cursor_shape(6, 12);
    platform::console().mouse_show();
}
