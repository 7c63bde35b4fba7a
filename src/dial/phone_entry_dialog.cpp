// The Phone List Entry dialog and the Phone List Sort dialog.
#include <cstdio>
#include <string>

#include "config/line_format.h"
#include "dial/context.h"
#include "dial/phone_list.h"
#include "settings/line_text.h"
#include "settings/views.h"
#include "ui/dlg_runner.h"
#include "ui/wn.h"

namespace {

// The line format groups are controls 2..5 (cfg_add_line_format); 9 is Ok.
constexpr int kName = 0, kNumber = 1, kBaud = 2, kTerminal = 6, kUseScript = 7, kScript = 8,
              kCancel = 10, kHelp = 11;

// Two spaces, the name padded to 12 and two more spaces make 16 columns, the same 16 that
// entry_dialog gives the list, so a redrawn line covers what stood there. A line number outside
// the terminal choices draws nothing.
void draw_terminal_line(wn_window* w, int row, int col, int line, int state) {
    if (line < 0 || line >= kPlTerminals) return;
    char text[24];
    std::snprintf(text, sizeof text, "  %-12s  ", terminal_name(emulation_at_line(line)));
    wn_putsa(w, row, col, text, state == 1 ? attr_focus() : attr_normal());
}

// Builds the controls on the first call and keeps them in the dial context, so later calls get the
// same dialog with its old contents; load must refill it each time. The order of the add calls
// fixes the control numbers: two edits are 0 and 1, the four line format groups 2 to 5, the list
// 6, the check box 7, the script edit 8 and the buttons 9 to 11.
dlg_dialog* entry_dialog() {
    KeptDialog& k = dial::context().entry;
    if (k) return k;
    dlg_dialog* d = dlg_create(true, true);
    // The edit lengths 40, 41 and 12 are each one less than the name, number and script fields,
    // which leaves room for the terminator.
    dlg_add_edit(d, 1, 20, "", 40, 40);
    dlg_add_edit(d, 4, 20, "", 41, 40);
    cfg_add_line_format(d, {9, 5, 9, 18, 14, 18, 9, 31}, {3, 7, 1, 'O'});
    dlg_add_list(d, 9, 45, 3, 16, draw_terminal_line);
    d->controls[kTerminal].list()->line_count = kPlTerminals;
    dlg_add_check_box(d, 16, 31, " Script: ", false);
    dlg_add_edit(d, 16, 45, "", 12, 12);
    dlg_add_button(d, 19, 16, "  Ok  ", 2, 'O', true);
    dlg_add_button(d, 19, 30, "Cancel", 0, 'C', false);
    dlg_add_button(d, 19, 44, " Help ", 1, 'H', false);
    const ScreenPos pos = remembered_pos(kPosPhoneEntry);
    d->row = pos.row;
    d->col = pos.col;
    k = d;
    return d;
}

// Values outside each group's choices leave the group's previous choice.
void load(dlg_dialog* d, const phone_entry& e) {
    dlg_edit_set(d, kName, pl_field(e.name).c_str());
    dlg_edit_set(d, kNumber, pl_field(e.number).c_str());
    dlg_edit_set(d, kScript, pl_field(e.script).c_str());
    // Any nonzero byte from the file shows as checked; take writes it back as exactly 1 or 0.
    d->controls[kUseScript].check()->state = e.use_script ? 1 : 0;
    cfg_select_line_format(d, kBaud, {e.baud_code, e.data_bits, e.stop_bits, e.parity});
}

// The emulation is not collected here, because the terminal list's action has already stored it in
// the working entry. The reserved and link bytes also stay as they were copied.
void take(dlg_dialog* d, phone_entry& e) {
    pl_set_field(e.name, dlg_edit_text(d, kName));
    pl_set_field(e.number, dlg_edit_text(d, kNumber));
    pl_set_field(e.script, dlg_edit_text(d, kScript));
    const LineFormat f = cfg_selected_line_format(d, kBaud);
    e.baud_code = f.baud_code;
    e.data_bits = f.data_bits;
    e.parity = f.parity;
    e.stop_bits = f.stop_bits;
    e.use_script = d->controls[kUseScript].check()->state ? 1 : 0;
}

// Padding to 12 columns lets a short name wipe out a longer one shown before it.
void show_terminal(wn_window* w, Emulation emulation) {
    char text[16];
    std::snprintf(text, sizeof text, "%-12s", terminal_name(emulation));
    wn_putsa(w, 7, 55, text, attr_normal());
}

}  // namespace

// Edits a copy of the entry, so *e changes only when the dialog is accepted. A null entry returns
// 0 before anything is built.
int pl_entry_dialog(phone_entry* e) {
    if (!e) return 0;
    dlg_dialog* d = entry_dialog();
    phone_entry work = *e;
    load(d, work);
    int accepted = 0;
    DlgSpec s;
    s.width = 70;
    s.height = 22;
    s.title = " Phone List Entry ";
    s.fit = true;
    s.focus = kName;
    s.draw = [&work](wn_window* w) {
        const uint8_t a = attr_normal();
        wn_putsa(w, 1, 10, "Name:", a);
        wn_putsa(w, 4, 10, "Number:", a);
        wn_putsa(w, 7, 6, "Baud:", a);
        wn_putsa(w, 7, 19, "Data:", a);
        wn_putsa(w, 7, 32, "Stop:", a);
        wn_putsa(w, 7, 45, "Terminal:", a);
        wn_putsa(w, 12, 19, "Parity:", a);
        dlg_box(w, 0, 19, 2, 61, false, attr_normal());
        dlg_box(w, 3, 19, 5, 61, false, attr_normal());
        dlg_box(w, 15, 44, 17, 58, false, attr_normal());
        show_terminal(w, emulation_of(work.emulation));
    };
    s.help = kHelp;
    s.help_topic = "Phone List";
    auto cancel = [](wn_window*, int) { return DlgNext::Close; };
    s.actions = {{kTerminal,
                  [&work, d](wn_window* w, int) {
                      // A chosen terminal goes into the copy at once and is shown beside its
                      // label, while the dialog stays open. Cancelling later still drops it, since
                      // the copy is then not written back.
                      const int line = d->controls[kTerminal].list()->current_line();
                      if (line >= 0 && line < kPlTerminals)
                          work.emulation = stored_emulation(emulation_at_line(line));
                      show_terminal(w, emulation_of(work.emulation));
                      return DlgNext::Stay;
                  }},
                 {kCancel, cancel},
                 {kDlgEsc, cancel}};
    // Ok has no action of its own and so ends up here, the one place that collects the controls
    // and sets accepted.
    s.otherwise = [&](wn_window*, int) {
        take(d, work);
        accepted = 1;
        return DlgNext::Close;
    };
    dlg_run_dialog(d, s);
    if (accepted) *e = work;
    return accepted;
}

// Sorts the list in memory only; phone.lst is not written here.
void pl_sort_dialog() {
    dlg_dialog* d = dlg_create(true, true);
    // The buttons are added before the radio group, which makes Ok control 0 and Cancel control 1,
    // the number tested after the run.
    dlg_add_button(d, 7, 5, "   Ok   ", 3, 'O', true);
    dlg_add_button(d, 7, 19, " Cancel ", 1, 'C', false);
    const int g = dlg_add_radio_group(d);
    dlg_add_radio_item(d, g, 3, 5, " By Name (A-Z)  ", true);
    dlg_add_radio_item(d, g, 4, 5, " By Name (Z-A)  ", false);
    dlg_add_radio_item(d, g, 5, 5, " By Phone Number", false);
    DlgSpec s;
    s.width = 33;
    s.height = 10;
    s.title = " Phone List Sort ";
    s.row = 4;
    s.col = 18;
    s.focus = g;
    s.draw = [](wn_window* w) { wn_putsa(w, 1, 1, "Please select type of sort...", attr_normal()); };
    const int r = dlg_run_dialog(d, s);
    // The choice must be read before dlg_free, as it lives in the dialog's controls.
    const int order = dlg_radio_selected(d, g);
    dlg_free(d);
    if (r == 1 || r == kDlgEsc || r == kDlgNoWindow) return;
    pl_sort(phone_list().entries,
            order == 0 ? PlOrder::NameAscending : order == 1 ? PlOrder::NameDescending : PlOrder::Number);
}
