/*
 * Frames a dialog's life on screen: a successful open leaves the mouse hidden for the caller's
 * drawing, while close does its own hide and show.
 */
#include "config/cfg_window.h"

#include "platform/console.h"
#include "ui/attrs.h"
#include "ui/help_hook.h"

wn_window* cfg_window_open(int row, int col, int width, int height, const char* title) {
    platform::console().mouse_hide();
    wn_window* w = wn_popup(0, row, col, width, height, attr_normal(), attr_normal());
    if (!w) {
        platform::console().mouse_show();
        return nullptr;
    }
    wn_titlea(w, title, attr_hot());
    return w;
}

void cfg_window_close(wn_window* w) {
    platform::console().mouse_hide();
    wn_close(w);
    platform::console().mouse_show();
}

void cfg_window_help(wn_window* w, const char* title, const char* topic) {
    // Redraws the title text itself, so pass the same title the window was opened with.
    wn_titlea(w, title, attr_normal());
    show_help_topic(topic);
    wn_titlea(w, title, attr_hot());
}
