// The first-run monitor question.
#include <cctype>

#include "platform/bell.h"
#include "settings/setup.h"
#include "ui/dlg_internal.h"
#include "ui/dlg_runner.h"
#include "ui/msg.h"

namespace {

// The monitor letter typed (c, m or l), 0 when the window did not open.
char ask_letter() {
    dlg_dialog* d = dlg_create(true, true);
    dlg_add_edit(d, 2, 29, "", 1, 1);
    d->row = 6;
    d->col = 22;
    // Stays 0 until the field passes the test in otherwise; ask_monitor_type treats 0 like 'm'.
    char answer = 0;
    DlgSpec s;
    s.width = 32;
    s.height = 5;
    s.draw = [](wn_window* w) {
        wn_putsa(w, 1, 1, "Do you have a (M)onochrome,", attr_normal());
        wn_putsa(w, 2, 1, "(C)olor, or (L)CD monitor? ", attr_normal());
    };
    // Whatever ended the run, the field must hold one of the three letters.
    s.otherwise = [&](wn_window* w, int) {
        // Only the first character counts, in either case. An empty field fails the test like a
        // wrong letter.
        char c = static_cast<char>(std::tolower(static_cast<unsigned char>(dlg_edit_text(d, 0)[0])));
        if (c == 'c' || c == 'm' || c == 'l') {
            answer = c;
            return DlgNext::Close;
        }
        alert_chirps();
        wn_putsa(w, 4, 4, "<type 'c', 'm', or 'l'>", attr_normal());
        // Stay keeps the window open with the hint showing, so the question is asked until a
        // letter fits.
        return DlgNext::Stay;
    };
    dlg_run_dialog(d, s);
    dlg_free(d);
    return answer;
}

}  // namespace

// Sets the live values first, then copies just the monitor type and the three colours into the
// setup record and saves it. Other live settings do not reach the record through here.
void ask_monitor_type() {
    char answer = ask_letter();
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
        // Takes both 'm' and the 0 of a window that did not open, so a monitor type is set and
        // saved either way.
        default:
            l.monitor_type = kMonitorMono;
            l.color_fg = 0;
            l.color_bg = 7;
            l.color_hilite = 0;
            break;
    }
    // Comes after the switch because the type and colours must already be in place.
    dlg_attrs_update();
    setup_block& rec = setup_record();
    rec.monitor_type = l.monitor_type;
    rec.color_fg = l.color_fg;
    rec.color_bg = l.color_bg;
    rec.color_hilite = l.color_hilite;
    setup_save();
}
