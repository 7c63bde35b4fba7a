// A dialog with one control of every kind, and a screen full of a known
// pattern: what the random-input test and the dialog fuzz target drive,
// checking afterwards that every cell came back.
#pragma once

#include <cstdint>
#include <cstdio>

#include "platform/screen.h"
#include "ui/attrs.h"
#include "ui/dlg.h"
#include "ui/wn.h"

namespace uitest {

// An edit field, a radio group of two, a check box, a 30-line list and two
// buttons, placed at row 4, column 10 (40 x 11 with its frame).
inline dlg_dialog* sample_dialog() {
    dlg_dialog* d = dlg_create(true, true);
    dlg_add_edit(d, 1, 2, "some text here", 30, 10);
    int g = dlg_add_radio_group(d);
    dlg_add_radio_item(d, g, 3, 2, " A ", true);
    dlg_add_radio_item(d, g, 4, 2, " B ", false);
    dlg_add_check_box(d, 5, 2, " C ", false);
    dlg_add_list(d, 1, 20, 6, 8, [](wn_window* w, int r, int c, int line, int st) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "item %-3d", line);
        wn_putsa(w, r, c, buf, st == 1 ? attr_focus() : attr_normal());
    });
    d->controls[3].list()->line_count = 30;
    dlg_add_button(d, 8, 2, "  Ok  ", 2, 'O', true);
    dlg_add_button(d, 8, 12, "Cancel", 0, 'C', false);
    d->row = 4;
    d->col = 10;
    return d;
}

// Fills every cell with a character that tells its place.
inline void fill_screen_pattern() {
    for (int r = 0; r < 25; ++r)
        for (int c = 0; c < 80; ++c)
            platform::screen().put(r, c, {static_cast<uint8_t>('0' + (r * 7 + c) % 40), 0x07});
}

}  // namespace uitest
