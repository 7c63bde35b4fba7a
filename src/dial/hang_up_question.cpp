// The " Warning " box that asks whether to hang up a line with carrier
// before the program goes on (leaving the program; host mode uses it too).
#include "dial/dial.h"
#include "ui/attrs.h"
#include "ui/dlg_runner.h"
#include "ui/wn.h"

namespace {

constexpr int kYes = 0, kNo = 1;

}  // namespace

int dial_ask_hang_up(const char* reason) {
    dlg_dialog* d = dlg_create(true, true);
    d->letter_keys = 1;  // Y and N answer, as the highlighted letters say
    dlg_add_button(d, 4, 7, " Yes  ", 1, 'Y', true);
    dlg_add_button(d, 4, 23, "  No  ", 2, 'N', false);
    DlgSpec s;
    s.width = 38;
    s.height = 7;
    s.title = " Warning ";
    s.row = 8;
    s.col = 20;
    s.focus = kYes;
    s.draw = [reason](wn_window* w) {
        wn_putsa(w, 1, 3, reason, attr_normal());
        wn_putsa(w, 2, 3, "Do you want to hang up the line?", attr_normal());
    };
    s.actions = {{kYes, [](wn_window*, int) { return DlgNext::Close; }},
                 {kNo, [](wn_window*, int) { return DlgNext::Close; }},
                 {kDlgEsc, [](wn_window*, int) { return DlgNext::Close; }}};
    s.otherwise = [](wn_window*, int) { return DlgNext::Stay; };
    const int r = dlg_run_dialog(d, s);
    dlg_free(d);
    if (r != kYes) return 0;
    dial_hangup();
    return 1;
}
