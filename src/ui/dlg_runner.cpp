/*
 * Runs one modal dialog from a DlgSpec. open() finds a place and a window, dlg_run_dialog calls
 * the spec's hooks in a fixed order, and dispatch() turns each result of dlg_run into Stay or
 * Close. Once a window exists, a refusal by prepare and a normal end both leave through close(),
 * so the closing hook runs in either case.
 */
#include "ui/dlg_runner.h"

#include "ui/dlg_internal.h"
#include "ui/help.h"

namespace {

// The handler the spec gives a result: Help, an action, or the rest.
DlgNext dispatch(wn_window* w, const DlgSpec& s, int r) {
    if (s.help >= 0 && r == s.help) {
        if (s.title) wn_titlea(w, s.title, attr_normal());
        if (s.show_help)
            s.show_help(s.help_topic);
        else
            help_show_topic(s.help_topic);
        if (s.title) wn_titlea(w, s.title, attr_hot());
        return DlgNext::Stay;
    }
    // The first entry with a matching result wins, so a second one for the same result is not
    // reached. An entry without a handler closes the dialog.
    for (const DlgAction& a : s.actions)
        if (a.result == r) return a.handler ? a.handler(w, r) : DlgNext::Close;
    return s.otherwise ? s.otherwise(w, r) : DlgNext::Close;
}

wn_window* open(dlg_dialog* d, const DlgSpec& s, int* row, int* col) {
    // Fitting comes first because row and col are read from d just below.
    if (s.row < 0 && s.fit) dlg_fit(d, s.width, s.height);
    *row = s.row >= 0 ? s.row : d->row;
    *col = s.col >= 0 ? s.col : d->col;
    MouseOff off;
    wn_window* w = wn_popup(0, *row, *col, s.width, s.height, attr_normal(), attr_normal());
    if (!w && s.fallback_row >= 0)
        w = wn_popup(0, s.fallback_row, s.fallback_col, s.width, s.height, attr_normal(),
                     attr_normal());
    return w;
}

void close(wn_window* w, const DlgSpec& s) {
    MouseOff off;
    if (s.closing) s.closing(w);
    wn_close(w);
}

}  // namespace

int dlg_run_dialog(dlg_dialog* d, const DlgSpec& s) {
    if (!d) return kDlgNoWindow;
    int row = 0, col = 0;
    wn_window* w = open(d, s, &row, &col);
    if (!w) return kDlgNoWindow;
    if (s.prepare && !s.prepare(w)) {
        close(w, s);
        return kDlgNoWindow;
    }
    {
        MouseOff off;
        if (s.title) wn_titlea(w, s.title, attr_hot());
        if (s.draw) s.draw(w);
        dlg_draw(w, d);
        if (s.focus >= 0) d->focus = static_cast<int16_t>(s.focus);
    }
    if (s.shown) s.shown(w);
    int r = kDlgEsc;
    for (;;) {
        r = dlg_run(w, d);
        if (dispatch(w, s, r) == DlgNext::Close) break;
        if (s.after) s.after(w);
    }
    // Read before close(), while w is still an open window.
    if (w->row != row || w->col != col) {
        d->row = static_cast<int16_t>(w->row);
        d->col = static_cast<int16_t>(w->col);
    }
    close(w, s);
    if (s.reset_after) dlg_reset_state();
    return r;
}
