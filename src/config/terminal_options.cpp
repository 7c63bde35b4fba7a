// The Terminal Options dialog: the eight terminal and dialer switches and
// the choice of emulation.
#include <cstdio>
#include <string>

#include "config/cfg.h"
#include "config/context.h"
#include "settings/conf.h"
#include "settings/emulation.h"
#include "settings/views.h"
#include "settings/line_text.h"
#include "settings/setup.h"
#include "serial/com.h"
#include "serial/port_map.h"
#include "term/chat_flag.h"
#include "term/scr.h"
#include "term/vt.h"
#include "ui/dlg_runner.h"
#include "ui/msg.h"
#include "ui/row0.h"

namespace {

constexpr int kXonXoffBox = 2, kRtsCtsBox = 4;
constexpr int kList = 8, kEdit = 9, kReset = 10, kOk = 11, kSave = 12, kCancel = 13, kHelp = 14;
constexpr int kBackspaceDel = 15;
constexpr int kListWidth = 16;
constexpr const char* kTitle = " Terminal Options ";

struct Box {
    const char* label;
    int row, col;
    TermSwitch sw;
};
constexpr Box kBoxes[kTermSwitchCount] = {
    {" Local echo ", 1, 1, TermSwitch::LocalEcho},
    {" CR to CR/LF ", 1, 32, TermSwitch::CrToCrLf},
    {" Xon/Xoff flow control ", 3, 1, TermSwitch::XonXoff},
    {" Line wrap ", 3, 32, TermSwitch::LineWrap},
    {" RTS/CTS flow control ", 5, 1, TermSwitch::RtsCts},
    {" Destructive BS ", 5, 32, TermSwitch::DestructiveBs},
    {" Redial on busy ", 8, 1, TermSwitch::RedialOnBusy},
    {" Autobaud ", 8, 32, TermSwitch::Autobaud},
};

void draw_emulation_line(wn_window* w, int row, int col, int line, int state) {
    if (line < 0 || line >= kEmulationChoices) return;
    char text[kListWidth + 1];
    std::snprintf(text, sizeof text, "%-*s", kListWidth, terminal_name(emulation_at_line(line)));
    wn_putsa(w, row, col, text, state == 1 ? attr_focus() : attr_normal());
}

void draw_current_emulation(wn_window* w) {
    char text[8];
    std::snprintf(text, sizeof text, "%-6s", terminal_name(live_emulation()));
    wn_putsa(w, 10, 22, text, attr_normal());
}

// The boxes are the switches: every result first hands their states over,
// so a toggle counts whatever ends the dialog.
void take_boxes(dlg_dialog* d) {
    for (int i = 0; i < kTermSwitchCount; ++i)
        if (const dlg_check_box* b = d->controls[i].check()) set_term_switch(kBoxes[i].sw, b->state != 0);
    if (const dlg_check_box* b = d->controls[kBackspaceDel].check()) set_backspace_sends_del(b->state != 0);
}

void load_boxes(dlg_dialog* d) {
    for (int i = 0; i < kTermSwitchCount; ++i)
        if (dlg_check_box* b = d->controls[i].check()) b->state = term_switch(kBoxes[i].sw) ? 1 : 0;
    if (dlg_check_box* b = d->controls[kBackspaceDel].check()) b->state = backspace_sends_del() ? 1 : 0;
}

// Enter on a flow-control box: the port is given the box's state, kept open
// where it can be so nothing received is lost.
void give_port_flow(int box) {
    setup_block& l = live();
    if (box == kXonXoffBox) l.xon_xoff = term_switch(TermSwitch::XonXoff) ? 1 : 0;
    else l.rts_cts = term_switch(TermSwitch::RtsCts) ? 1 : 0;
    if (!com_is_open()) return;
    const LineView v = line_view();
    if (com_reopen(v, v.xon_xoff, v.tx_timeout) >= 2) cfg_port_error();
}

// A line of the emulation list chosen.
void choose_emulation(wn_window* w, dlg_dialog* d) {
    const dlg_list* list = d->controls[kList].list();
    const int line = list ? list->current_line() : -1;
    if (line < 0 || line >= kEmulationChoices) return;
    const Emulation c = emulation_at_line(line);
    // A refusal changes nothing: a live VT102 keeps its variant, so what
    // row 0 names is what runs.
    if (is_vt1xx(c) && chat_mode_active()) {
        msg_error(kChatVtRefusal);
        return;
    }
    setup_block& l = live();
    if (is_vt1xx(c)) {
        l.vt_mode = 1;
        l.vt102 = c == Emulation::Vt102 ? 1 : 0;
    } else if (c == Emulation::Vt52) {
        l.vt_mode = 2;
        l.vt102 = 0;
    }
    l.emulation = stored_emulation(c);
    draw_current_emulation(w);
}

// The terminal's region back to the whole area, its text attribute to the
// default.
void reset_terminal() {
    TermScreen& t = term_screen();
    t.set_area(1, 24);
    t.set_region(1, 24);
    t.attr_normal();
}

void save(dlg_dialog* d) {
    const setup_block& l = live();
    setup_block& rec = setup_record();
    rec.local_echo = l.local_echo;
    rec.cr_to_crlf = l.cr_to_crlf;
    rec.line_wrap = l.line_wrap;
    rec.destructive_bs = l.destructive_bs;
    rec.redial_on_busy = l.redial_on_busy;
    rec.autobaud = l.autobaud;
    rec.xon_xoff = term_switch(TermSwitch::XonXoff) ? 1 : 0;
    rec.rts_cts = term_switch(TermSwitch::RtsCts) ? 1 : 0;
    rec.emulation = l.emulation;
    rec.vt102 = l.vt102;
    // The VT mode goes with the emulation: without it a saved VT52 would
    // start in ANSI syntax.
    rec.vt_mode = l.vt_mode;
    setup_save();
    // The record has no room for this switch: korvex.conf keeps it. A port
    // that starts in an emulation of its own starts in the one saved now.
    std::string why = conf_set(ConfKey::BackspaceDel, 0, backspace_sends_del() ? "yes" : "no");
    const std::string_view word = choice_word(kEmulationWords, l.emulation);
    if (why.empty() && !word.empty() && conf().is_set(ConfKey::ComEmulation, l.com_port))
        why = conf_set(ConfKey::ComEmulation, l.com_port, word);
    if (!why.empty()) msg_error(why.c_str());
    d->focus = kOk;
}

// Ok and Save: a VT emulation starts afresh from the live VT values; row 0
// and a telnet host learn the emulation.
void accept() {
    const Emulation e = live_emulation();
    if (is_vt(e)) vt_reset_live();
    com_set_terminal_type(telnet_terminal_type(e));
    row0_line_settings();
}

void draw_texts(wn_window* w) {
    wn_putsa(w, 7, 17, "SMART mode options:", attr_normal());
    wn_putsa(w, 10, 2, "Current Emulation:", attr_normal());
    draw_current_emulation(w);
}

}  // namespace

dlg_dialog* cfg_terminal_dialog() {
    config::Context& c = config::context();
    if (c.terminal_options) return c.terminal_options;
    dlg_dialog* d = dlg_create(true, true);
    for (const Box& b : kBoxes) dlg_add_check_box(d, b.row, b.col, b.label, false);
    dlg_add_list(d, 11, 1, 3, kListWidth, draw_emulation_line);
    d->controls[kList].list()->line_count = kEmulationChoices;
    dlg_add_button(d, 12, 28, " Edit ", 1, 'E', false);
    dlg_add_button(d, 12, 39, " Reset ", 1, 'R', false);
    dlg_add_button(d, 17, 10, "  Ok  ", 2, 'O', true);
    dlg_add_button(d, 17, 19, " Save ", 1, 'S', false);
    dlg_add_button(d, 17, 28, "Cancel", 0, 'C', false);
    dlg_add_button(d, 17, 37, " Help ", 1, 'H', false);
    dlg_add_check_box(d, 15, 1, " Backspace sends DEL ", false);
    d->row = kSetupDialogPos[kPosTerminalOptions][0];
    d->col = kSetupDialogPos[kPosTerminalOptions][1];
    c.terminal_options = d;
    return d;
}

void cfg_terminal_options() {
    dlg_dialog* d = cfg_terminal_dialog();
    // What Cancel puts back: the emulation at opening, or the one saved
    // since (a saved emulation is the session's as well as the file's).
    struct Kept {
        int16_t emulation, vt102, vt_mode;
    };
    auto keep_live = [] {
        const setup_block& l = live();
        return Kept{l.emulation, l.vt102, l.vt_mode};
    };
    Kept kept = keep_live();
    load_boxes(d);
    d->focus = 0;
    auto cancel = [&](wn_window*, int) {
        take_boxes(d);
        setup_block& lv = live();
        lv.emulation = kept.emulation;
        lv.vt102 = kept.vt102;
        lv.vt_mode = kept.vt_mode;
        return DlgNext::Close;
    };
    auto stay = [d](wn_window*, int) {
        take_boxes(d);
        return DlgNext::Stay;
    };
    DlgSpec s;
    s.width = 54;
    s.height = 20;
    s.title = kTitle;
    s.fit = true;
    s.draw = draw_texts;
    s.help = kHelp;
    s.help_topic = "Terminal Options";
    s.actions = {
        {kXonXoffBox, [d](wn_window*, int r) {
             take_boxes(d);
             give_port_flow(r);
             return DlgNext::Stay;
         }},
        {kRtsCtsBox, [d](wn_window*, int r) {
             take_boxes(d);
             give_port_flow(r);
             return DlgNext::Stay;
         }},
        {kList, [d](wn_window* w, int) {
             take_boxes(d);
             choose_emulation(w, d);
             return DlgNext::Stay;
         }},
        {kEdit, [d](wn_window*, int) {
             take_boxes(d);
             if (is_vt1xx(live_emulation())) cfg_vt100_setup();
             return DlgNext::Stay;
         }},
        {kReset, [d](wn_window*, int) {
             take_boxes(d);
             reset_terminal();
             return DlgNext::Stay;
         }},
        {kOk, [d](wn_window*, int) {
             take_boxes(d);
             accept();
             return DlgNext::Close;
         }},
        {kSave, [&](wn_window*, int) {
             take_boxes(d);
             save(d);
             accept();
             kept = keep_live();
             return DlgNext::Stay;
         }},
        {kCancel, cancel},
        {kDlgEsc, cancel},
    };
    // Enter on any other box: the box is the switch already.
    s.otherwise = stay;
    dlg_run_dialog(d, s);
}
