// The Line Settings dialog: speed and character format.
#include <cstring>
#include <string>

#include "config/cfg.h"
#include "config/line_format.h"
#include "ui/row0.h"
#include "settings/setup.h"
#include "serial/com.h"
#include "serial/port_map.h"
#include "ui/dlg_runner.h"
#include "ui/msg.h"
#include "config/context.h"

namespace {

// The speed group is control 0; data bits, parity and stop bits follow it
// (cfg_add_line_format).
constexpr int kBaud = 0;
constexpr int kOk = 4, kSave = 5, kCancel = 6, kHelp = 7;
constexpr const char* kTitle = " Line Settings ";

void select_live(dlg_dialog* d) {
    const setup_block& l = live();
    cfg_select_line_format(d, kBaud, {l.baud_code, l.data_bits, l.stop_bits, l.parity});
}

// The selections become the live values; false when the format is invalid.
bool take_selections(dlg_dialog* d) {
    setup_block& l = live();
    const LineFormat f = cfg_selected_line_format(d, kBaud);
    l.baud_code = f.baud_code;
    l.data_bits = f.data_bits;
    l.parity = f.parity;
    l.stop_bits = f.stop_bits;
    if (cfg_line_format_valid(l.data_bits, static_cast<char>(l.parity))) return true;
    msg_error("Invalid Line Format");
    return false;
}

}  // namespace

bool cfg_line_format_valid(int data_bits, char parity) {
    if (data_bits == 7) return parity == 'O' || parity == 'E' || parity == 'N';
    return data_bits == 8 && parity == 'N';
}

dlg_dialog* cfg_line_dialog() {
    if (config::context().line_settings) return config::context().line_settings;
    dlg_dialog* d = dlg_create(true, true);
    cfg_add_line_format(d, {3, 1, 3, 14, 3, 27, 3, 39}, {192, 8, 1, 'N'});
    dlg_add_button(d, 9, 14, "  Ok  ", 2, 'O', true);
    dlg_add_button(d, 9, 23, " Save ", 1, 'S', false);
    dlg_add_button(d, 9, 32, "Cancel", 0, 'C', false);
    dlg_add_button(d, 9, 41, " Help ", 1, 'H', false);
    d->row = 6;
    d->col = 14;
    config::context().line_settings = d;
    return d;
}

namespace {

// The live line values before the dialog, put back by Cancel.
struct LineValues {
    int16_t baud, data, stop;
    uint8_t parity;
    static LineValues of_live() {
        const setup_block& l = live();
        return {l.baud_code, l.data_bits, l.stop_bits, l.parity};
    }
    void restore() const {
        setup_block& l = live();
        l.baud_code = baud;
        l.data_bits = data;
        l.parity = parity;
        l.stop_bits = stop;
    }
};

// The port takes the live values (kept open where it can be, so nothing
// received is lost; a line that has gone is opened anew) and row 0 shows
// them.
void apply_to_port() {
    const LineView l = line_view();
    int rc = com_reopen(l, l.xon_xoff, l.tx_timeout);
    row0_line_settings();
    if (rc >= 2) cfg_port_error();
}

// Save: the selections become the live and the saved values and the line
// takes them at once, as Ok does; they are what a later Cancel keeps.
DlgNext save(dlg_dialog* d, LineValues* kept) {
    if (!take_selections(d)) return DlgNext::Stay;
    const setup_block& l = live();
    setup_block& rec = setup_record();
    rec.baud_code = l.baud_code;
    rec.data_bits = l.data_bits;
    rec.parity = l.parity;
    rec.stop_bits = l.stop_bits;
    setup_save();
    apply_to_port();
    *kept = LineValues::of_live();
    d->focus = kOk;
    return DlgNext::Stay;
}

// Ok, or Enter on a radio group: the port takes the selections.
DlgNext accept(dlg_dialog* d) {
    if (!take_selections(d)) return DlgNext::Stay;
    apply_to_port();
    return DlgNext::Close;
}

void draw_labels(wn_window* w) {
    wn_putsa(w, 1, 1, "Baud Rate", attr_normal());
    wn_putsa(w, 1, 14, "Data Bits", attr_normal());
    wn_putsa(w, 1, 27, "Parity", attr_normal());
    wn_putsa(w, 1, 39, "Stop Bits", attr_normal());
}

}  // namespace

void cfg_port_error() {
    std::string detail = "COM" + std::to_string(live().com_port) + ": " + com_open_error();
    // A host that could not be reached is no fault of the port.
    const std::string spec = com_port_spec(live().com_port);
    const bool network = spec.rfind("tcp:", 0) == 0 || spec.rfind("telnet:", 0) == 0;
    msg_error_detail(network ? "Cannot connect" : "Invalid COM port", detail.c_str());
    status_message(kNoLineOpen);
}

void cfg_line_settings() {
    dlg_dialog* d = cfg_line_dialog();
    LineValues old = LineValues::of_live();
    select_live(d);
    auto cancel = [&](wn_window*, int) {
        old.restore();
        select_live(d);
        return DlgNext::Close;
    };
    DlgSpec s;
    s.width = 50;
    s.height = 12;
    s.title = kTitle;
    s.fit = true;
    s.draw = draw_labels;
    s.help = kHelp;
    s.help_topic = "Line Settings";
    s.actions = {{kSave, [d, &old](wn_window*, int) { return save(d, &old); }},
                 {kCancel, cancel},
                 {kDlgEsc, cancel}};
    s.otherwise = [d](wn_window*, int) { return accept(d); };
    dlg_run_dialog(d, s);
}
