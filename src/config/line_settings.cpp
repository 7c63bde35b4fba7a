// The Line Settings dialog: speed and character format.
#include <cstring>
#include <string>

#include "config/cfg.h"
#include "ui/row0.h"
#include "settings/setup.h"
#include "serial/com.h"
#include "ui/dlg_runner.h"
#include "ui/msg.h"
#include "config/context.h"

namespace {

constexpr int kBaud = 0, kData = 1, kParity = 2, kStop = 3;
constexpr int kOk = 4, kSave = 5, kCancel = 6, kHelp = 7;
constexpr int kBaudCodes[] = {3, 12, 24, 48, 96, 192, 384, 576, 1152};
constexpr char kParities[] = {'O', 'E', 'N'};
constexpr const char* kTitle = " Line Settings ";

template <typename T, size_t N>
int index_of(const T (&values)[N], int v) {
    for (size_t i = 0; i < N; ++i)
        if (values[i] == v) return static_cast<int>(i);
    return -1;
}

void select_live(dlg_dialog* d) {
    const setup_block& l = live();
    int i = index_of(kBaudCodes, l.baud_code);
    if (i >= 0) dlg_radio_select(d, kBaud, i);
    if (l.data_bits == 7 || l.data_bits == 8) dlg_radio_select(d, kData, l.data_bits - 7);
    i = index_of(kParities, l.parity);
    if (i >= 0) dlg_radio_select(d, kParity, i);
    if (l.stop_bits == 1 || l.stop_bits == 2) dlg_radio_select(d, kStop, l.stop_bits - 1);
}

// The selections become the live values; false when the format is invalid.
bool take_selections(dlg_dialog* d) {
    setup_block& l = live();
    l.baud_code = static_cast<int16_t>(kBaudCodes[dlg_radio_selected(d, kBaud)]);
    l.data_bits = static_cast<int16_t>(7 + dlg_radio_selected(d, kData));
    l.parity = static_cast<uint8_t>(kParities[dlg_radio_selected(d, kParity)]);
    l.stop_bits = static_cast<int16_t>(1 + dlg_radio_selected(d, kStop));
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
    int g = dlg_add_radio_group(d);
    const char* bauds[] = {" 300    ", " 1200   ", " 2400   ", " 4800   ", " 9600   ",
                           " 19200  ", " 38400  ", " 57600  ", " 115200 "};
    for (int i = 0; i < 9; ++i) dlg_add_radio_item(d, g, 3 + i, 1, bauds[i], i == 5);
    g = dlg_add_radio_group(d);
    dlg_add_radio_item(d, g, 3, 14, " 7 ", false);
    dlg_add_radio_item(d, g, 4, 14, " 8 ", true);
    g = dlg_add_radio_group(d);
    dlg_add_radio_item(d, g, 3, 27, " Odd  ", false);
    dlg_add_radio_item(d, g, 4, 27, " Even ", false);
    dlg_add_radio_item(d, g, 5, 27, " None ", true);
    g = dlg_add_radio_group(d);
    dlg_add_radio_item(d, g, 3, 39, " 1 ", true);
    dlg_add_radio_item(d, g, 4, 39, " 2 ", false);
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
    msg_error_detail("Invalid COM port", detail.c_str());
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
