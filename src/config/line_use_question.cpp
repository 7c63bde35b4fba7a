// The first run's question of what is on the line, and what each answer
// sets.
#include "config/cfg.h"
#include "config/context.h"
#include "settings/conf.h"
#include "settings/emulation.h"
#include "settings/setup.h"
#include "settings/views.h"
#include "ui/dlg_runner.h"
#include "ui/msg.h"

namespace {

constexpr const char* kItems[] = {
    " A Linux or Unix host or console ",
    " A bulletin board (ANSI-BBS, CP437) ",
    " Plain text (TTY) ",
};

// The emulation in the live values and the record: its VT syntax and
// variant go with it.
void set_emulation(setup_block& s, Emulation e) {
    s.emulation = stored_emulation(e);
    if (is_vt1xx(e)) {
        s.vt_mode = 1;
        s.vt102 = e == Emulation::Vt102 ? 1 : 0;
    }
}

void set_conf(ConfKey k, int port, const char* value) {
    const std::string why = conf_set(k, port, value);
    if (!why.empty()) msg_error(why.c_str());
}

}  // namespace

void cfg_apply_line_use(LineUse kind) {
    setup_block& l = live();
    setup_block& rec = setup_record();
    const int port = l.com_port;
    switch (kind) {
        case LineUse::LinuxHost:
            // A Linux host reads xterm-256color in UTF-8 with automatic
            // margins and takes DEL for erase.
            for (setup_block* s : {&l, &rec}) {
                set_emulation(*s, Emulation::Xterm);
                s->line_wrap = 1;
                s->vt_wraparound = 1;
            }
            // The port's character set stays auto: UTF-8 in Xterm.
            set_conf(ConfKey::ComEmulation, port, "xterm");
            set_backspace_sends_del(true);
            set_conf(ConfKey::BackspaceDel, 0, "yes");
            // A Ctrl-Z after an ASCII send would suspend the cat that takes it.
            set_conf(ConfKey::AsciiCtrlZ, 0, "no");
            break;
        case LineUse::Bbs:
            for (setup_block* s : {&l, &rec}) set_emulation(*s, Emulation::Ansi);
            // auto: CP437 in ANSI.
            set_conf(ConfKey::ComEmulation, port, "ansi");
            break;
        case LineUse::PlainText:
            for (setup_block* s : {&l, &rec}) set_emulation(*s, Emulation::Tty);
            break;
    }
    setup_save();
}

LineUse cfg_ask_line_use() {
    dlg_dialog* d = dlg_create(false, true);
    int g = dlg_add_radio_group(d);
    for (int i = 0; i < 3; ++i) dlg_add_radio_item(d, g, 2 + i, 2, kItems[i], i == 0);
    dlg_add_button(d, 6, 21, "  Ok  ", 2, 'O', true);
    DlgSpec s;
    s.width = 50;
    s.height = 9;
    s.title = " What Is on the Line? ";
    s.row = 6;
    s.col = 14;
    s.draw = [](wn_window* w) {
        wn_putsa(w, 1, 1, "What will you talk to on this port?", attr_normal());
    };
    dlg_run_dialog(d, s);
    const int chosen = dlg_radio_selected(d, 0);
    dlg_free(d);
    const LineUse kind = chosen == 1 ? LineUse::Bbs : chosen == 2 ? LineUse::PlainText
                                                                    : LineUse::LinuxHost;
    cfg_apply_line_use(kind);
    return kind;
}
