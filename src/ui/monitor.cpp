// The first-run monitor question.
#include <cctype>

#include "platform/bell.h"
#include "settings/setup.h"
#include "serial/com.h"
#include "ui/dlg_internal.h"
#include "ui/msg.h"

void ask_monitor_type() {
    dlg_dialog* d = dlg_create(true, true);
    dlg_add_edit(d, 2, 29, "", 1, 1);
    d->row = 6;
    d->col = 22;
    char answer = 0;
    platform::console().mouse_hide();
    wn_window* w = wn_popup(0, 6, 22, 32, 5, attr_normal(), attr_normal());
    if (w) {
        wn_putsa(w, 1, 1, "Do you have a (M)onochrome,", attr_normal());
        wn_putsa(w, 2, 1, "(C)olor, or (L)CD monitor? ", attr_normal());
        dlg_draw(w, d);
        platform::console().mouse_show();
        for (;;) {
            dlg_run(w, d);
            char c = static_cast<char>(std::tolower(static_cast<unsigned char>(dlg_edit_text(d, 0)[0])));
            if (c == 'c' || c == 'm' || c == 'l') {
                answer = c;
                break;
            }
            alert_chirps();
            wn_putsa(w, 4, 4, "<type 'c', 'm', or 'l'>", attr_normal());
        }
        platform::console().mouse_hide();
        wn_close(w);
    }
    platform::console().mouse_show();
    dlg_free(d);
    setup_block& l = live();
    switch (answer) {
        case 'c':
            l.monitor_type = kMonitorColor;
            bios_set_mode(3);
            l.color_fg = 1;
            l.color_bg = 7;
            l.color_hilite = 7;
            break;
        case 'l':
            l.monitor_type = kMonitorLcd;
            l.color_fg = 0;
            l.color_bg = 7;
            l.color_hilite = 0;
            break;
        default:
            l.monitor_type = kMonitorMono;
            l.color_fg = 0;
            l.color_bg = 7;
            l.color_hilite = 0;
            break;
    }
    dlg_attrs_update();
    setup_block& rec = setup_record();
    rec.monitor_type = l.monitor_type;
    rec.color_fg = l.color_fg;
    rec.color_bg = l.color_bg;
    rec.color_hilite = l.color_hilite;
    setup_save();
}
