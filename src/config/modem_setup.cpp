// Modem Setup (modem strings and port), IRQ Setup and the first-run Modem
// Port Initialization question.
#include <cstring>

#include "config/cfg.h"
#include "config/cfg_window.h"
#include "settings/setup.h"
#include "platform/console.h"
#include "serial/com.h"
#include "ui/msg.h"

namespace {

constexpr int kInit = 0, kDial = 1, kAnswer = 2, kHangup = 3, kPort = 4;
constexpr int kIrq = 5, kOk = 6, kSave = 7, kCancel = 8, kHelp = 9;
constexpr int kFieldWidth = 41, kFieldMax = 63;
constexpr const char* kTitle = " Modem Setup ";

dlg_dialog* g_modem = nullptr;

template <size_t N>
void set_text(char (&dst)[N], const char* src) {
    size_t n = src ? strnlen(src, N - 1) : 0;
    std::memmove(dst, src ? src : "", n);
    std::memset(dst + n, 0, N - n);
}

int open_live(int irq) {
    const setup_block& l = live();
    com_close();
    return com_open(l.com_port, static_cast<char>(l.parity), l.stop_bits, l.data_bits,
                    l.baud_code, l.rts_cts, l.xon_xoff, l.tx_timeout, irq);
}

}  // namespace

dlg_dialog* cfg_modem_dialog() {
    if (g_modem) return g_modem;
    dlg_dialog* d = dlg_create(true, true);
    for (int row : {1, 4, 7, 10}) dlg_add_edit(d, row, 17, "", kFieldMax, kFieldWidth);
    int g = dlg_add_radio_group(d);
    const char* ports[] = {" COM1 ", " COM2 ", " COM3 ", " COM4 "};
    for (int i = 0; i < 4; ++i) dlg_add_radio_item(d, g, 13, 13 + 10 * i, ports[i], i == 0);
    dlg_add_button(d, 12, 53, " IRQ ", 1, 23, false);
    dlg_add_button(d, 15, 13, "  Ok  ", 2, 24, true);
    dlg_add_button(d, 15, 22, " Save ", 1, 31, false);
    dlg_add_button(d, 15, 31, "Cancel", 0, 46, false);
    dlg_add_button(d, 15, 40, " Help ", 1, 35, false);
    d->row = 2;
    d->col = 9;
    g_modem = d;
    return d;
}

void cfg_apply_modem(const char* init, const char* dial_prefix, const char* hangup,
                     const char* answer, int port) {
    setup_block& l = live();
    // Copies first: the arguments may be the live strings themselves.
    char in[64], dp[64], hu[64], an[64];
    set_text(in, init);
    set_text(dp, dial_prefix);
    set_text(hu, hangup);
    set_text(an, answer);
    set_text(l.init_string, in);
    set_text(l.dial_prefix, dp);
    set_text(l.hangup_string, hu);
    set_text(l.answer_string, an);
    dlg_dialog* d = cfg_modem_dialog();
    dlg_edit_set(d, kInit, in);
    dlg_edit_set(d, kDial, dp);
    dlg_edit_set(d, kAnswer, an);
    dlg_edit_set(d, kHangup, hu);
    if (port >= 1 && port <= 4) {
        l.com_port = static_cast<int16_t>(port);
        dlg_radio_select(d, kPort, port - 1);
    }
}

void cfg_build() {
    cfg_line_dialog();
    cfg_modem_dialog();
}

void cfg_apply_setup() {
    const setup_block& l = live();
    cfg_apply_modem(l.init_string, l.dial_prefix, l.hangup_string, l.answer_string, l.com_port);
    dlg_dialog* d = cfg_line_dialog();
    d->row = l.dialog_pos[kPosLineSettings][0];
    d->col = l.dialog_pos[kPosLineSettings][1];
    d = cfg_modem_dialog();
    d->row = l.dialog_pos[kPosModemSetup][0];
    d->col = l.dialog_pos[kPosModemSetup][1];
}

void cfg_irq_setup(int* candidate) {
    dlg_dialog* d = dlg_create(false, true);
    int g = dlg_add_radio_group(d);
    const char* items[] = {" AUTO ", " IRQ2 ", " IRQ3 ", " IRQ4 ", " IRQ5 ", " IRQ6 ", " IRQ7 "};
    for (int i = 0; i < 7; ++i) dlg_add_radio_item(d, g, 1 + i, 6, items[i], false);
    dlg_add_button(d, 9, 2, "  Ok  ", 2, 24, true);
    dlg_add_button(d, 9, 11, "Cancel", 0, 46, false);
    int irq = candidate ? *candidate : 0;
    dlg_radio_select(d, 0, irq >= 2 && irq <= 7 ? irq - 1 : 0);
    wn_window* w = cfg_window_open(4, 29, 21, 12, " IRQ Setup ");
    if (w) {
        dlg_draw(w, d);
        platform::console().mouse_show();
        dlg_run(w, d);
        cfg_window_close(w);
        // Whichever way it ended, the selection is the candidate.
        int sel = dlg_radio_selected(d, 0);
        if (candidate) *candidate = sel == 0 ? 0 : sel + 1;
    }
    dlg_free(d);
}

void cfg_modem_setup() {
    dlg_dialog* d = cfg_modem_dialog();
    setup_block& l = live();
    char old_init[64], old_dial[64], old_hangup[64], old_answer[64];
    set_text(old_init, l.init_string);
    set_text(old_dial, l.dial_prefix);
    set_text(old_hangup, l.hangup_string);
    set_text(old_answer, l.answer_string);
    const int old_port = l.com_port;
    int candidate = l.irq;
    bool port_closed = false;

    dlg_fit(d, 61, 18);
    wn_window* w = cfg_window_open(d->row, d->col, 61, 18, kTitle);
    if (!w) return;
    wn_putsa(w, 1, 1, "Init String:", attr_normal());
    wn_putsa(w, 4, 1, "Dial Prefix:", attr_normal());
    wn_putsa(w, 7, 1, "Answer String:", attr_normal());
    wn_putsa(w, 10, 1, "Hangup String:", attr_normal());
    wn_putsa(w, 13, 1, "Modem Port:", attr_normal());
    for (int row : {1, 4, 7, 10}) {
        // A frame around each field, columns 16 to 59.
        wn_putca(w, row - 1, 16, 218, attr_normal());
        wn_putca(w, row - 1, 59, 191, attr_normal());
        wn_putca(w, row + 1, 16, 192, attr_normal());
        wn_putca(w, row + 1, 59, 217, attr_normal());
        wn_putca(w, row, 16, 179, attr_normal());
        wn_putca(w, row, 59, 179, attr_normal());
        for (int c = 17; c < 59; ++c) {
            wn_putca(w, row - 1, c, 196, attr_normal());
            wn_putca(w, row + 1, c, 196, attr_normal());
        }
    }
    dlg_draw(w, d);
    platform::console().mouse_show();

    for (;;) {
        int r = dlg_run(w, d);
        if (r == kHelp) {
            cfg_window_help(w, kTitle, "Modem Setup");
            continue;
        }
        if (r == kIrq) {
            cfg_irq_setup(&candidate);
            continue;
        }
        if (r == kCancel || r < 0) {
            cfg_apply_modem(old_init, old_dial, old_hangup, old_answer, old_port);
            // A failed Ok or Save left the port closed: put the line back as
            // it was rather than leave the program without one.
            if (port_closed && !com_is_open()) open_live(l.irq);
            break;
        }
        // Ok, Save, or Enter on a field or the port group.
        set_text(l.init_string, dlg_edit_text(d, kInit));
        set_text(l.dial_prefix, dlg_edit_text(d, kDial));
        set_text(l.answer_string, dlg_edit_text(d, kAnswer));
        set_text(l.hangup_string, dlg_edit_text(d, kHangup));
        l.com_port = static_cast<int16_t>(dlg_radio_selected(d, kPort) + 1);
        port_closed = true;
        if (open_live(candidate) >= 2) {
            msg_error("Invalid Port");
            continue;
        }
        port_closed = false;
        l.irq = static_cast<int16_t>(candidate);
        if (r != kSave) break;
        setup_block& rec = setup_record();
        set_text(rec.init_string, l.init_string);
        set_text(rec.dial_prefix, l.dial_prefix);
        set_text(rec.answer_string, l.answer_string);
        set_text(rec.hangup_string, l.hangup_string);
        rec.com_port = l.com_port;
        rec.irq = l.irq;
        setup_save();
        d->focus = kOk;
    }
    cfg_window_close(w);
}

void cfg_modem_port_init() {
    dlg_dialog* d = dlg_create(false, true);
    int g = dlg_add_radio_group(d);
    const char* ports[] = {" COM1 ", " COM2 ", " COM3 ", " COM4 "};
    for (int i = 0; i < 4; ++i) dlg_add_radio_item(d, g, 2 + i, 13, ports[i], i == 0);
    dlg_add_button(d, 3, 24, "  Ok  ", 2, 24, true);
    wn_window* w = cfg_window_open(6, 22, 36, 7, " Modem Port Initialization ");
    if (w) {
        wn_putsa(w, 1, 1, "Please Specify the modem COM port:", attr_normal());
        dlg_draw(w, d);
        platform::console().mouse_show();
        dlg_run(w, d);
        cfg_window_close(w);
    }
    int port = dlg_radio_selected(d, 0) + 1;
    dlg_free(d);
    setup_block& l = live();
    setup_block& rec = setup_record();
    l.com_port = rec.com_port = static_cast<int16_t>(port);
    l.irq = rec.irq = 0;
    cfg_apply_modem(rec.init_string, rec.dial_prefix, rec.hangup_string, rec.answer_string, port);
    setup_save();
}
