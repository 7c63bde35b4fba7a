// Modem Setup (modem strings and port), IRQ Setup and the first-run Modem
// Port Initialization question.
#include <cstring>
#include <string>

#include "config/cfg.h"
#include "settings/setup.h"
#include "serial/com.h"
#include "settings/conf.h"
#include "ui/dlg_runner.h"
#include "ui/msg.h"
#include "config/context.h"

namespace {

// Keeps the modem strings, COM port and IRQ in step between the live block, a dialog that is built
// once and reused, and the setup record. The setup dialog takes a snapshot of the live values,
// opens the port with the edited ones on Ok or Save, and puts the snapshot back on Cancel. Save
// also writes the record and the port's modem mark. The first-run question skips the snapshot and
// sets live values and record together. Building the setup dialogs and loading them from the live
// block at start also happens here.
constexpr int kInit = 0, kDial = 1, kAnswer = 2, kHangup = 3, kPort = 4;
// These numbers follow the order of the dlg_add calls in cfg_modem_dialog. The port group counts
// as one control whatever its number of items, and the modem box is added last, so it takes 10. A
// control added in between would shift the ones after it.
constexpr int kIrq = 5, kOk = 6, kSave = 7, kCancel = 8, kHelp = 9, kHasModem = 10;
constexpr int kFieldWidth = 41, kFieldMax = 63;
constexpr const char* kTitle = " Modem Setup ";

// Cuts src to N - 1 characters and zeroes the rest, so the result is terminated and nothing of a
// longer old string remains: with N = 64, a text of 70 keeps 63. A null src gives an empty string,
// and memmove lets src be dst itself.
template <size_t N>
void set_text(char (&dst)[N], const char* src) {
    size_t n = src ? strnlen(src, N - 1) : 0;
    std::memmove(dst, src ? src : "", n);
    std::memset(dst + n, 0, N - n);
}

// Closes the port first, so a failed open leaves the program without one. The IRQ is an argument
// because a candidate enters the live block after it has worked, not before.
int open_live(int irq) {
    const setup_block& l = live();
    com_close();
    return com_open(l.com_port, static_cast<char>(l.parity), l.stop_bits, l.data_bits,
                    l.baud_code, l.rts_cts, l.xon_xoff, l.tx_timeout, irq);
}

}  // namespace

dlg_dialog* cfg_modem_dialog() {
    // Later calls get the same dialog with whatever its controls hold, so callers must not free
    // it.
    if (config::context().modem_setup) return config::context().modem_setup;
    dlg_dialog* d = dlg_create(true, true);
    for (int row : {1, 4, 7, 10}) dlg_add_edit(d, row, 17, "", kFieldMax, kFieldWidth);
    int g = dlg_add_radio_group(d);
    const char* ports[] = {" COM1 ", " COM2 ", " COM3 ", " COM4 "};
    for (int i = 0; i < 4; ++i) dlg_add_radio_item(d, g, 13, 13 + 10 * i, ports[i], i == 0);
    dlg_add_button(d, 12, 53, " IRQ ", 1, 'I', false);
    dlg_add_button(d, 15, 13, "  Ok  ", 2, 'O', true);
    dlg_add_button(d, 15, 22, " Save ", 1, 'S', false);
    dlg_add_button(d, 15, 31, "Cancel", 0, 'C', false);
    dlg_add_button(d, 15, 40, " Help ", 1, 'H', false);
    // Whether the init string, the hang-up question and ATZ go to the port.
    dlg_add_check_box(d, 14, 13, " A modem is on this port ", false);
    d->row = 2;
    d->col = 9;
    config::context().modem_setup = d;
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
    // The controls have the answer string before the hangup string, the reverse of the parameter
    // order.
    dlg_edit_set(d, kAnswer, an);
    dlg_edit_set(d, kHangup, hu);
    // A port outside 1 to 4 leaves the live port and the selected item as they were, though the
    // strings are still applied. COM3 selects item 2.
    if (port >= 1 && port <= 4) {
        l.com_port = static_cast<int16_t>(port);
        dlg_radio_select(d, kPort, port - 1);
    }
}

// The returned pointers can be dropped: the modem and terminal dialogs are kept in the context,
// and later calls find them there.
void cfg_build() {
    cfg_line_dialog();
    cfg_modem_dialog();
    cfg_terminal_dialog();
    cfg_vt_dialog();
    cfg_color_dialog();
}

void cfg_apply_setup() {
    const setup_block& l = live();
    // Passes the live strings to a function that overwrites them, which works because it copies
    // its arguments first.
    cfg_apply_modem(l.init_string, l.dial_prefix, l.hangup_string, l.answer_string, l.com_port);
    dlg_dialog* d = cfg_line_dialog();
    d->row = l.dialog_pos[kPosLineSettings][0];
    d->col = l.dialog_pos[kPosLineSettings][1];
    d = cfg_modem_dialog();
    d->row = l.dialog_pos[kPosModemSetup][0];
    d->col = l.dialog_pos[kPosModemSetup][1];
    cfg_apply_vt(vt_settings_from(l), l.answerback);
    cfg_apply_colors();
    d = cfg_terminal_dialog();
    d->row = l.dialog_pos[kPosTerminalOptions][0];
    d->col = l.dialog_pos[kPosTerminalOptions][1];
    d = cfg_vt_dialog();
    d->row = l.dialog_pos[kPosVtSetup][0];
    d->col = l.dialog_pos[kPosVtSetup][1];
}

void cfg_irq_setup(int* candidate) {
    dlg_dialog* d = dlg_create(false, true);
    int g = dlg_add_radio_group(d);
    const char* items[] = {" AUTO ", " IRQ2 ", " IRQ3 ", " IRQ4 ", " IRQ5 ", " IRQ6 ", " IRQ7 "};
    for (int i = 0; i < 7; ++i) dlg_add_radio_item(d, g, 1 + i, 6, items[i], false);
    dlg_add_button(d, 9, 2, "  Ok  ", 2, 'O', true);
    dlg_add_button(d, 9, 11, "Cancel", 0, 'C', false);
    int irq = candidate ? *candidate : 0;
    // There is no item for IRQ 1, so items 1 to 6 stand for IRQ 2 to 7: IRQ 5 selects item 4,
    // which is read back below as 4 + 1. Anything out of range, or a null candidate, shows AUTO.
    dlg_radio_select(d, 0, irq >= 2 && irq <= 7 ? irq - 1 : 0);
    DlgSpec s;
    s.width = 21;
    s.height = 12;
    s.title = " IRQ Setup ";
    s.row = 4;
    s.col = 29;
    // Without a window nothing was chosen, and the candidate keeps its value.
    if (dlg_run_dialog(d, s) != kDlgNoWindow) {
        // Whichever way it ended, the selection is the candidate.
        int sel = dlg_radio_selected(d, 0);
        if (candidate) *candidate = sel == 0 ? 0 : sel + 1;
    }
    dlg_free(d);
}

namespace {

// The live modem strings and port before the dialog, put back by Cancel.
struct ModemValues {
    char init[64], dial[64], hangup[64], answer[64];
    int port;
    bool has_modem;
    static ModemValues of_live() {
        const setup_block& l = live();
        ModemValues v{};
        set_text(v.init, l.init_string);
        set_text(v.dial, l.dial_prefix);
        set_text(v.hangup, l.hangup_string);
        set_text(v.answer, l.answer_string);
        v.port = l.com_port;
        // The mark belongs to a port number, so it is kept together with the port it was read for.
        v.has_modem = com_port_marked_modem(l.com_port);
        return v;
    }
    void restore() const {
        // This also resets the fields and the port item of the reused dialog, so edits given up by
        // Cancel do not show at the next opening.
        cfg_apply_modem(init, dial, hangup, answer, port);
        com_set_port_modem(port, has_modem);
    }
};

// The labels, and a frame around each field, columns 16 to 59.
void draw_modem_texts(wn_window* w) {
    wn_putsa(w, 1, 1, "Init String:", attr_normal());
    wn_putsa(w, 4, 1, "Dial Prefix:", attr_normal());
    wn_putsa(w, 7, 1, "Answer String:", attr_normal());
    wn_putsa(w, 10, 1, "Hangup String:", attr_normal());
    wn_putsa(w, 13, 1, "Modem Port:", attr_normal());
    for (int row : {1, 4, 7, 10}) {
        wn_putca(w, row - 1, 16, 218, attr_normal());
        wn_putca(w, row - 1, 59, 191, attr_normal());
        wn_putca(w, row + 1, 16, 192, attr_normal());
        wn_putca(w, row + 1, 59, 217, attr_normal());
        wn_putca(w, row, 16, 179, attr_normal());
        wn_putca(w, row, 59, 179, attr_normal());
        // Columns 17 to 58 are 42 cells, one more than the field's 41, which leaves a free cell
        // before the right edge.
        for (int c = 17; c < 59; ++c) {
            wn_putca(w, row - 1, c, 196, attr_normal());
            wn_putca(w, row + 1, c, 196, attr_normal());
        }
    }
}

// The fields and the port become the live values.
void take_fields(dlg_dialog* d) {
    setup_block& l = live();
    set_text(l.init_string, dlg_edit_text(d, kInit));
    set_text(l.dial_prefix, dlg_edit_text(d, kDial));
    set_text(l.answer_string, dlg_edit_text(d, kAnswer));
    set_text(l.hangup_string, dlg_edit_text(d, kHangup));
    // Items count from 0 and ports from 1. The port must be stored before the next line, which
    // sets the mark for the port just chosen.
    l.com_port = static_cast<int16_t>(dlg_radio_selected(d, kPort) + 1);
    com_set_port_modem(l.com_port, d->controls[kHasModem].check()->state != 0);
}

// Copies from the live block, so accept calls it after the fields and the working IRQ have been
// stored there.
void save_modem_record() {
    const setup_block& l = live();
    setup_block& rec = setup_record();
    set_text(rec.init_string, l.init_string);
    set_text(rec.dial_prefix, l.dial_prefix);
    set_text(rec.answer_string, l.answer_string);
    set_text(rec.hangup_string, l.hangup_string);
    rec.com_port = l.com_port;
    rec.irq = l.irq;
    setup_save();
    // The mark lives in korvex.conf (the setup record has no room for it).
    const std::string why = conf_set(ConfKey::ComModem, l.com_port,
                                     com_port_marked_modem(l.com_port) ? "yes" : "no");
    // An empty string means success. The setup record has been saved by now, so an error here
    // concerns the mark alone.
    if (!why.empty()) msg_error(why.c_str());
}

// One run of the Modem Setup dialog: the IRQ candidate and whether a failed
// Ok or Save left the port closed.
struct ModemRun {
    dlg_dialog* d;
    // This and the next member read the live block when the run is created, which must happen
    // before anything changes it.
    ModemValues old = ModemValues::of_live();
    int candidate = live().irq;
    bool port_closed = false;

    DlgNext cancel() {
        // Must come before the reopening, since open_live takes the port from the live block. The
        // live IRQ needs no restoring after a failure: accept stores a candidate only once the
        // port has opened.
        old.restore();
        // A failed Ok or Save left the port closed: put the line back as it
        // was rather than leave the program without one.
        if (port_closed && !com_is_open()) open_live(live().irq);
        return DlgNext::Close;
    }
    // Ok, Save, or Enter on a field or the port group.
    DlgNext accept(int r) {
        // The fields go live before the attempt because open_live reads the port there. If it
        // fails they stay live while the dialog remains open, until Cancel or another try replaces
        // them.
        take_fields(d);
        port_closed = true;
        // A result of 2 or more counts as failure.
        if (open_live(candidate) >= 2) {
            msg_error("Invalid Port");
            return DlgNext::Stay;
        }
        port_closed = false;
        live().irq = static_cast<int16_t>(candidate);
        if (r != kSave) return DlgNext::Close;
        save_modem_record();
        old = ModemValues::of_live();  // what a later Cancel keeps
        d->focus = kOk;
        return DlgNext::Stay;
    }
};

}  // namespace

void cfg_modem_setup() {
    ModemRun run{cfg_modem_dialog()};
    // The dialog outlives a run and cfg_apply_modem does not touch this box, so its state is set
    // from the live mark at each opening.
    run.d->controls[kHasModem].check()->state = run.old.has_modem ? 1 : 0;
    auto cancel = [&](wn_window*, int) { return run.cancel(); };
    DlgSpec s;
    s.width = 61;
    s.height = 18;
    s.title = kTitle;
    s.fit = true;
    s.draw = draw_modem_texts;
    s.help = kHelp;
    s.help_topic = "Modem Setup";
    s.actions = {{kIrq,
                  [&](wn_window*, int) {
                      cfg_irq_setup(&run.candidate);
                      return DlgNext::Stay;
                  }},
                 {kCancel, cancel},
                 {kDlgEsc, cancel}};
    s.otherwise = [&](wn_window*, int r) { return run.accept(r); };
    dlg_run_dialog(run.d, s);
}

void cfg_modem_port_init() {
    dlg_dialog* d = dlg_create(false, true);
    int g = dlg_add_radio_group(d);
    const char* ports[] = {" COM1 ", " COM2 ", " COM3 ", " COM4 "};
    for (int i = 0; i < 4; ++i) dlg_add_radio_item(d, g, 2 + i, 13, ports[i], i == 0);
    dlg_add_button(d, 3, 24, "  Ok  ", 2, 'O', true);
    DlgSpec s;
    s.width = 36;
    s.height = 7;
    s.title = " Modem Port Initialization ";
    s.row = 6;
    s.col = 22;
    s.draw = [](wn_window* w) {
        wn_putsa(w, 1, 1, "Please Specify the modem COM port:", attr_normal());
    };
    dlg_run_dialog(d, s);
    // How the dialog ended is not looked at: the selected item counts, COM1 if the user changed
    // nothing. It must be read before dlg_free.
    int port = dlg_radio_selected(d, 0) + 1;
    dlg_free(d);
    setup_block& l = live();
    setup_block& rec = setup_record();
    l.com_port = rec.com_port = static_cast<int16_t>(port);
    // 0 is what the IRQ dialog shows as AUTO.
    l.irq = rec.irq = 0;
    // The strings come from the record, so the live block and the kept dialog get the saved ones
    // along with the new port.
    cfg_apply_modem(rec.init_string, rec.dial_prefix, rec.hangup_string, rec.answer_string, port);
    setup_save();
}
