// The window every configuration dialog runs in.
#pragma once

#include "ui/wn.h"

// Hides the mouse and opens a bordered window with its title in the
// highlight attribute. The caller draws its texts and the dialog, then shows
// the mouse; on failure the mouse is shown again and null returned.
wn_window* cfg_window_open(int row, int col, int width, int height, const char* title);
// Closes the window with the mouse hidden.
void cfg_window_close(wn_window* w);
// The Help button: the topic, with the title drawn in the normal attribute
// meanwhile.
void cfg_window_help(wn_window* w, const char* title, const char* topic);
