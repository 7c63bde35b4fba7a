// The terminal window: borderless, rows 1 to 24, opened at start-up.
#pragma once

#include "ui/wn.h"

wn_window* terminal_window();
void set_terminal_window(wn_window* w);

// The Edit menu's "Clear Screen": clears the terminal window, puts the
// cursor at row 1, column 0 with the normal shape.
void terminal_clear_screen();
