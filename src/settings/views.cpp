#include "settings/views.h"

#include "settings/setup.h"

ScreenPos remembered_pos(DialogPos which) {
    const setup_block& l = live();
    return {l.dialog_pos[which][0], l.dialog_pos[which][1]};
}

DisplayView display_view() {
    const setup_block& l = live();
    return {l.monitor_type, l.color_fg, l.color_bg, l.color_hilite};
}

int live_monitor_type() { return live().monitor_type; }
int live_printer_port() { return live().printer_port; }

LineView line_view() {
    const setup_block& l = live();
    return {l.com_port, static_cast<char>(l.parity), l.stop_bits, l.data_bits, l.baud_code,
            l.rts_cts,  l.xon_xoff,                  l.tx_timeout, l.irq,      l.emulation};
}

void set_line_format(char parity, int data_bits, int stop_bits) {
    setup_block& l = live();
    l.parity = static_cast<uint8_t>(parity);
    l.data_bits = static_cast<int16_t>(data_bits);
    l.stop_bits = static_cast<int16_t>(stop_bits);
}
