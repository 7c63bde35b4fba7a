// The Phone List dialog: add, edit, remove, sort and dial entries.
#include <algorithm>
#include <string>

#include "config/cfg.h"
#include "config/line_format.h"
#include "dial/context.h"
#include "dial/dial.h"
#include "dial/phone_list.h"
#include "platform/bell.h"
#include "serial/com.h"
#include "settings/emulation.h"
#include "settings/views.h"
#include "term/vt.h"
#include "ui/dlg_runner.h"
#include "ui/msg.h"
#include "ui/row0.h"

namespace {

// The numbers follow the order of the add calls in phone_dialog; the action table and list_of rely
// on them.
constexpr int kList = 0, kAdd = 1, kEdit = 2, kRemove = 3, kDial = 4, kSort = 5, kCancel = 6,
              kHelp = 7;
constexpr int kHeight = 11;
constexpr const char* kTitle = " Phone List ";

// Built once and kept, so the list's top and cursor last from one visit to the next.
dlg_dialog* phone_dialog() {
    KeptDialog& k = dial::context().phone_dialog;
    if (k) return k;
    dlg_dialog* d = dlg_create(true, true);
    dlg_add_list(d, 1, 1, kHeight, 54, pl_draw_line);
    dlg_add_button(d, 15, 1, " Add  ", 1, 'A', false);
    dlg_add_button(d, 15, 9, " Edit ", 1, 'E', false);
    dlg_add_button(d, 15, 17, "Remove", 0, 'R', false);
    dlg_add_button(d, 15, 26, " Dial ", 1, 'D', true);
    dlg_add_button(d, 15, 35, " Sort ", 1, 'S', false);
    dlg_add_button(d, 15, 43, "Cancel", 0, 'C', false);
    dlg_add_button(d, 15, 51, " Help ", 1, 'H', false);
    const ScreenPos pos = remembered_pos(kPosPhoneList);
    d->row = pos.row;
    d->col = pos.col;
    k = d;
    return d;
}

dlg_list& list_of(dlg_dialog* d) { return *d->controls[kList].list(); }

// The lines the list control can show: its line count is 16 bits, so the
// entries of a list longer than that past its end stay in the file but out
// of view.
constexpr size_t kMaxLines = 32767;
// Capping here keeps the casts to int16_t in range: 40000 entries give 32767 lines.
int count() { return static_cast<int>(std::min(phone_list().entries.size(), kMaxLines)); }

// An entry's line settings and emulation become the live ones; values a
// file carried that no port or terminal has keep the live value. False
// when the port would not open with them (the box has said why).
bool apply_entry(const phone_entry& e) {
    const LineView l = line_view();
    set_line_speed(cfg_baud_code_known(e.baud_code) ? e.baud_code : l.baud_code);
    const bool parity_ok = e.parity == 'N' || e.parity == 'O' || e.parity == 'E';
    set_line_format(parity_ok ? static_cast<char>(e.parity) : l.parity,
                    e.data_bits == 7 || e.data_bits == 8 ? e.data_bits : l.data_bits,
                    e.stop_bits == 1 || e.stop_bits == 2 ? e.stop_bits : l.stop_bits);
    if (emulation_known(e.emulation)) {
        set_live_emulation(emulation_of(e.emulation));
        vt_reset_live();
    }
    const LineView now = line_view();
    const int rc = com_reopen(now, now.xon_xoff, now.tx_timeout);
    row0_line_settings();
    if (rc < 2) return true;
    cfg_port_error();
    return false;
}

// What one visit of the dialog did.
struct Visit {
    bool changed = false;
    // Stays -1 unless an entry was picked and its port opened.
    int chosen = -1;  // the entry to dial
};

void show_last(dlg_list& l) {
    const int n = count();
    if (n < kHeight) {
        l.top = 0;
        l.cursor = static_cast<int16_t>(n - 1);
    } else {
        l.cursor = kHeight - 1;
        l.top = static_cast<int16_t>(n - kHeight);
    }
}

DlgNext add(Visit& v, dlg_dialog* d) {
    phone_entry e{};
    const LineView l = line_view();
    e.baud_code = static_cast<int16_t>(l.baud_code);
    e.data_bits = static_cast<int16_t>(l.data_bits);
    e.stop_bits = static_cast<int16_t>(l.stop_bits);
    e.parity = static_cast<uint8_t>(l.parity);
    e.emulation = stored_emulation(l.emulation);
    if (!pl_entry_dialog(&e)) return DlgNext::Stay;
    phone_list().entries.push_back(e);
    show_last(list_of(d));
    v.changed = true;
    return DlgNext::Stay;
}

DlgNext edit(Visit& v, dlg_dialog* d) {
    auto& entries = phone_list().entries;
    if (entries.empty()) {
        alert_chirps();
        return DlgNext::Stay;
    }
    const size_t at = static_cast<size_t>(list_of(d).current_line());
    if (at >= entries.size()) return DlgNext::Stay;
    // Editing works on a copy, so a cancelled entry dialog leaves the list untouched.
    phone_entry scratch = entries[at];
    if (pl_entry_dialog(&scratch)) {
        entries[at] = scratch;
        v.changed = true;
    }
    return DlgNext::Stay;
}

DlgNext remove(Visit& v, dlg_dialog* d) {
    auto& entries = phone_list().entries;
    if (entries.empty()) {
        alert_chirps();
        return DlgNext::Stay;
    }
    dlg_list& l = list_of(d);
    const int at = l.current_line();
    // Guards the erase: a cursor line past the shown entries removes nothing.
    if (at >= count()) return DlgNext::Stay;
    entries.erase(entries.begin() + at);
    const int n = count();
    // Only removing the last line leaves the cursor past the end; elsewhere the next entry moves
    // up under it.
    if (at >= n) {
        // Fewer entries than rows: step back one line. Going from 5 entries to 4 moves the cursor
        // from 4 to 3; removing the sole entry leaves it at 0.
        if (n < kHeight) {
            if (l.cursor > 0)
                --l.cursor;
            else if (l.top > 0)
                --l.top;
        } else {
            l.cursor = kHeight - 1;
            l.top = static_cast<int16_t>(n - kHeight);
        }
    }
    v.changed = true;
    return DlgNext::Stay;
}

DlgNext dial_entry(Visit& v, dlg_dialog* d) {
    if (phone_list().entries.empty()) {
        alert_chirps();
        return DlgNext::Stay;
    }
    const int at = list_of(d).current_line();
    if (at >= count()) return DlgNext::Stay;
    // The entry's settings must be live before the number is dialed, so dialing waits until
    // pl_dialog has closed the window.
    if (apply_entry(phone_list().entries[static_cast<size_t>(at)])) v.chosen = at;
    // Closes even when the port would not open; chosen is then still -1 and pl_dialog returns 0.
    return DlgNext::Close;
}

DlgNext sort(wn_window* w) {
    if (phone_list().entries.empty()) {
        msg_error("No entries to sort - function cancelled");
        return DlgNext::Stay;
    }
    // The title is drawn in the normal attribute while the sort dialog is in front, and made hot
    // again on return.
    wn_titlea(w, kTitle, attr_normal());
    pl_sort_dialog();
    wn_titlea(w, kTitle, attr_hot());
    return DlgNext::Stay;
}

}  // namespace

int pl_dialog() {
    PhoneList& pl = phone_list();
    dlg_dialog* d = phone_dialog();
    // The first visit loads the list and starts at its top; later visits keep the loaded entries
    // and the old place.
    if (!pl.loaded) {
        pl_load();
        list_of(d).top = 0;
        list_of(d).cursor = 0;
    }
    // The kept control still has the count of its last visit, so it is set before the dialog is
    // drawn.
    list_of(d).line_count = static_cast<int16_t>(count());
    Visit v;
    DlgSpec s;
    s.width = 60;
    s.height = 18;
    s.title = kTitle;
    s.fit = true;
    // An empty list has nothing to select, so the focus starts on Add.
    s.focus = pl.entries.empty() ? kAdd : kList;
    s.help = kHelp;
    s.help_topic = "Phone List";
    auto close = [](wn_window*, int) { return DlgNext::Close; };
    // The lambdas capture v and d by reference, which holds because the dialog runs to its end
    // within this function.
    s.actions = {{kList, [&](wn_window*, int) { return dial_entry(v, d); }},
                 {kDial, [&](wn_window*, int) { return dial_entry(v, d); }},
                 {kAdd, [&](wn_window*, int) { return add(v, d); }},
                 {kEdit, [&](wn_window*, int) { return edit(v, d); }},
                 {kRemove, [&](wn_window*, int) { return remove(v, d); }},
                 {kSort, [](wn_window* w, int) { return sort(w); }},
                 {kCancel, close},
                 {kDlgEsc, close}};
    s.otherwise = [](wn_window*, int) { return DlgNext::Stay; };
    // Every line anew: an add, a removal or a sort moves entries under
    // lines other than the cursor's.
    s.after = [d](wn_window* w) {
        list_of(d).line_count = static_cast<int16_t>(count());
        dlg_draw(w, d);
        dlg_draw_control(w, d, d->focus, true);
    };
    dlg_run_dialog(d, s);
    // Saved before dialing and however the dialog was closed: Cancel does not undo earlier adds,
    // edits or removals.
    if (v.changed) pl_save();
    // Covers leaving by Cancel or Esc as well as an entry whose port failed to open.
    if (v.chosen < 0) return 0;
    // A copy: the script hook may change the list.
    const phone_entry e = pl.entries[static_cast<size_t>(v.chosen)];
    const std::string number = pl_field(e.number);
    dial_set_number(number.c_str());
    int r = dial_number(number.c_str());
    // The script runs only after a successful dial, when the entry asks for it and a runner is
    // installed. Its return value then replaces the dial result.
    if (r && e.use_script == 1 && dial_script_runner()) r = dial_script_runner()(pl_field(e.script));
    return r;
}
