// The Dial dialog, Hangup and Answer.
#include <string>

#include "dial/context.h"
#include "dial/dial.h"
#include "serial/com.h"
#include "settings/views.h"
#include "ui/dlg_runner.h"
#include "ui/msg.h"
#include "ui/wn.h"

namespace {

// These are the positions in which dial_dialog_get adds its controls, so reordering the add calls
// means renumbering here.
constexpr int kNumber = 0, kDial = 1, kCancel = 2, kHelp = 3;

}  // namespace

bool& dial_cis_logged_on() { return dial::context().cis_logged_on; }
DialScriptRunner& dial_script_runner() { return dial::context().script_runner; }

// The dialog is built on first use and kept in the context. The remembered position is read only
// during that build.
dlg_dialog* dial_dialog_get() {
    KeptDialog& k = dial::context().dial;
    if (k) return k;
    dlg_dialog* d = dlg_create(true, true);
    dlg_add_edit(d, 1, 3, "", 40, 23);
    dlg_add_button(d, 4, 2, " Dial ", 1, 'D', true);
    dlg_add_button(d, 4, 11, "Cancel", 0, 'C', false);
    dlg_add_button(d, 4, 20, " Help ", 1, 'H', false);
    const ScreenPos pos = remembered_pos(kPosDial);
    d->row = pos.row;
    d->col = pos.col;
    k = d;
    return d;
}

void dial_set_number(const char* number) {
    // The field takes 40 characters; a longer number is cut there.
    std::string text = number ? number : "";
    if (text.size() > 40) text.resize(40);
    // The getter builds the dialog if needed, so a number can be stored before the dialog was ever
    // shown.
    dlg_edit_set(dial_dialog_get(), kNumber, text.c_str());
}

void dial_dialog() {
    dlg_dialog* d = dial_dialog_get();
    DlgSpec s;
    s.width = 30;
    s.height = 7;
    s.title = " Dialer ";
    s.fit = true;
    s.focus = kNumber;
    s.draw = [](wn_window* w) { dlg_box(w, 0, 2, 2, 27, false, attr_normal()); };
    s.help = kHelp;
    s.help_topic = "Dialer";
    auto close = [](wn_window*, int) { return DlgNext::Close; };
    s.actions = {{kNumber, close}, {kDial, close}, {kCancel, close}, {kDlgEsc, close}};
    s.otherwise = [](wn_window*, int) { return DlgNext::Stay; };
    const int r = dlg_run_dialog(d, s);
    // The result is the control that closed the dialog. The number field counts as Dial; Cancel
    // and Esc leave without dialing. An empty field is passed on as an empty number.
    if (r == kNumber || r == kDial) {
        const std::string number = dlg_edit_text(d, kNumber);
        dial_number(number.c_str());
    }
}

void dial_drop_line() {
    com_dtr_off();
    delay_ticks(10);
    com_dtr_on();
    delay_ticks(20);
    // Without carrier the modem is on hook already; a line with no modem
    // (a host reached directly) hangs up with DTR alone.
    if (!com_carrier() || !com_line_has_modem()) return;
    // The pauses are 10, 10 and 60 ticks. A Hayes-style modem takes the escape only when silence
    // follows it, so the last pause is the long one.
    for (int i = 0; i < 3; ++i) {
        com_putc('+');
        delay_ticks(i < 2 ? 10 : 60);
    }
    // Drops what arrived during the escape, so it is not left waiting when the hang-up string goes
    // out.
    com_flush_rx();
    for (char c : dial_view().hangup_string) {
        com_putc(static_cast<uint8_t>(c));
        delay_ticks(5);
    }
    com_putc(13);
}

void dial_hangup() {
    status_message("Disconnecting  ");
    bool& cis = dial_cis_logged_on();
    // The log-off needs the connection, so it comes before the line is dropped. Clearing the flag
    // through the reference keeps a second hang-up from sending it again.
    if (cis) {
        com_puts("OFF\r");
        wait_for_text("\x04", 10, false);
        cis = false;
    }
    dial_drop_line();
    status_message("             ");
}

void dial_answer() {
    if (!com_line_has_modem()) return;
    com_puts(dial_view().answer_string.c_str());
    com_puts("\r");
}
