// The Line Settings dialog: speed and character format.
#include <cstring>

#include "config/cfg.h"
#include "config/cfg_window.h"
#include "ui/row0.h"
#include "settings/setup.h"
#include "platform/console.h"
#include "serial/com.h"
#include "ui/msg.h"

namespace {

constexpr int kBaud = 0, kData = 1, kParity = 2, kStop = 3;
constexpr int kOk = 4, kSave = 5, kCancel = 6, kHelp = 7;
constexpr int kBaudCodes[] = {3, 12, 24, 48, 96, 192, 384, 576, 1152};
constexpr char kParities[] = {'O', 'E', 'N'};
constexpr const char* kTitle = " Line Settings ";

dlg_dialog* g_line = nullptr;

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
    if (g_line) return g_line;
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
    dlg_add_button(d, 9, 14, "  Ok  ", 2, 24, true);
    dlg_add_button(d, 9, 23, " Save ", 1, 31, false);
    dlg_add_button(d, 9, 32, "Cancel", 0, 46, false);
    dlg_add_button(d, 9, 41, " Help ", 1, 35, false);
    d->row = 6;
    d->col = 14;
    g_line = d;
    return d;
}

void cfg_line_settings() {
    dlg_dialog* d = cfg_line_dialog();
    setup_block& l = live();
    const int16_t old_baud = l.baud_code, old_data = l.data_bits, old_stop = l.stop_bits;
    const uint8_t old_parity = l.parity;
    select_live(d);

    dlg_fit(d, 50, 12);
    wn_window* w = cfg_window_open(d->row, d->col, 50, 12, kTitle);
    if (!w) return;
    wn_putsa(w, 1, 1, "Baud Rate", attr_normal());
    wn_putsa(w, 1, 14, "Data Bits", attr_normal());
    wn_putsa(w, 1, 27, "Parity", attr_normal());
    wn_putsa(w, 1, 39, "Stop Bits", attr_normal());
    dlg_draw(w, d);
    platform::console().mouse_show();

    for (;;) {
        int r = dlg_run(w, d);
        if (r == kHelp) {
            cfg_window_help(w, kTitle, "Line Settings");
            continue;
        }
        if (r == kSave) {
            if (!take_selections(d)) continue;
            setup_block& rec = setup_record();
            rec.baud_code = l.baud_code;
            rec.data_bits = l.data_bits;
            rec.parity = l.parity;
            rec.stop_bits = l.stop_bits;
            setup_save();
            d->focus = kOk;
            continue;
        }
        if (r == kCancel || r < 0) {
            l.baud_code = old_baud;
            l.data_bits = old_data;
            l.parity = old_parity;
            l.stop_bits = old_stop;
            select_live(d);
            break;
        }
        // Ok, or Enter on a radio group.
        if (!take_selections(d)) continue;
        com_close();
        int rc = com_open(l.com_port, static_cast<char>(l.parity), l.stop_bits, l.data_bits,
                          l.baud_code, l.rts_cts, l.xon_xoff, l.tx_timeout, l.irq);
        row0_line_settings();
        if (rc >= 2) msg_error("Invalid COM port");
        break;
    }
    cfg_window_close(w);
}
