// The command tree. Owners not built yet are placeholders that do nothing;
// each is replaced by its owner's procedure as that owner arrives.
#include "app/menu_tree.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "app/context.h"
#include "app/startup.h"
#include "app/terminal_window.h"
#include "app/toggles.h"
#include "config/cfg.h"
#include "config/cfg_keys_services.h"
#include "dial/dial.h"
#include "dial/phone_list.h"
#include "edit/print.h"
#include "host/chat.h"
#include "host/host.h"
#include "platform/keys.h"
#include "script/script.h"
#include "serial/com.h"
#include "ui/help.h"
#include "ui/linebuf_view.h"
#include "ui/msg.h"
#include "xfer/protocols.h"
#include "config/zmodem_setup.h"

namespace {

// Commands whose owners are still to come say so instead of doing nothing.
void not_yet(const char* what) {
    // The label becomes the subject of a sentence: "Host Mode" gives "Host Mode is not available
    // yet".
    std::string text = std::string(what) + " is not available yet";
    msg_error(text.c_str());
}

void help_index() { help_show(nullptr); }
void ed_old_file() { not_yet("Editor: Old File"); }
void ed_new_file() { not_yet("Editor: New File"); }
void ed_line_buffer() { not_yet("Editor: Line Buffer"); }
void line_buffer_view() { lb_view(); }
void host_setup() { host_setup_dialog(); }
void macro_keys_set1() { cfg_macro_keys(1); }
void macro_keys_set2() { cfg_macro_keys(2); }
void phone_list_dialog() { pl_dialog(); }
void host_mode() { host_run(); }
// The log-on commands report how their script ended; the menu has no use for it.
void compuserve() { svc_compuserve(); }
void dow_jones() { svc_dowjones(); }
void genie() { svc_genie(); }
void quit() { shutdown(); }
void send_break() { com_send_break(); }

void clear_screen() {
    terminal_clear_screen();
    menu_leave_cursor();
}

namespace sc = platform::scan;
using T = MenuTree;
using MenuOf = menu* MenuTree::*;

// One row of the tree: a title of the bar (`in` null; `submenu` is its
// pull-down), an item, a separator (text "-"), or the protocol items of a
// transfer menu (text null: one item a row of the protocol table, their
// Send File or Receive File command as `command` says).
struct Row {
    MenuOf in;
    Cmd command;
    const char* text;
    int hot;         // index of the hot letter in text
    uint8_t key;     // Alt with this letter key runs the item ("Alt-X"); 0 none
    menu_proc proc;  // null: nothing (a separator, a submenu's owner)
    MenuOf submenu = nullptr;
};

constexpr Cmd kNo = Cmd::None;

// The whole tree, menu by menu in the order each shows its items. A new
// command is a row here (and its Cmd); a new protocol is a row of the
// protocol table.
// Columns: in, command, text, hot letter, key, procedure, submenu.
constexpr Row kTree[] = {
    {nullptr, kNo, "\x04", 0, 0, nullptr, &T::system},
    {nullptr, kNo, "File", 0, sc::F, nullptr, &T::file},
    {nullptr, kNo, "Edit", 0, sc::E, nullptr, &T::edit},
    {nullptr, kNo, "Setup", 0, sc::S, nullptr, &T::setup},
    {nullptr, kNo, "Connect", 0, sc::C, nullptr, &T::connect},

    {&T::system, Cmd::About, "About Korvex...", 0, 0, about_box},
    {&T::system, Cmd::Help, "Help...", 0, sc::H, help_index},

    {&T::file, Cmd::SendFile, "Send File", 0, 0, nullptr, &T::send},
    {&T::file, Cmd::ReceiveFile, "Receive File", 0, 0, nullptr, &T::receive},
    {&T::file, kNo, "-", 0, 0, nullptr},
    {&T::file, Cmd::CaptureText, "Capture Text", 0, 0, capture_text_toggle},
    {&T::file, kNo, "-", 0, 0, nullptr},
    {&T::file, Cmd::PrintFile, "Print File...", 0, 0, prn_print_file},
    {&T::file, Cmd::TogglePrinter, "Toggle Printer", 0, 0, printer_toggle},
    {&T::file, kNo, "-", 0, 0, nullptr},
    {&T::file, Cmd::DosShell, "DOS Shell", 0, sc::Z, dos_shell},
    {&T::file, Cmd::Quit, "Quit", 0, sc::Q, quit},

    {&T::send, Cmd::SendFile, nullptr, 0, 0, nullptr},
    {&T::receive, Cmd::ReceiveFile, nullptr, 0, 0, nullptr},

    {&T::edit, Cmd::Editor, "Editor      ", 0, 0, nullptr, &T::editor},
    {&T::edit, Cmd::LineBuffer, "Line Buffer ", 0, sc::L, line_buffer_view},
    {&T::edit, Cmd::ClearScreen, "Clear Screen", 0, 0, clear_screen},

    {&T::editor, Cmd::EditorOldFile, "Old File       ", 0, 0, ed_old_file},
    {&T::editor, Cmd::EditorNewFile, "New File       ", 0, 0, ed_new_file},
    {&T::editor, Cmd::EditorLineBuffer, "Line Buffer    ", 0, 0, ed_line_buffer},

    {&T::setup, Cmd::LineSettings, "Line Settings...", 0, 0, cfg_line_settings},
    {&T::setup, Cmd::ModemSetup, "Modem Setup...", 6, 0, cfg_modem_setup},
    {&T::setup, Cmd::TerminalOptions, "Terminal Options...", 0, 0, cfg_terminal_options},
    {&T::setup, Cmd::ZmodemAutostart, "Zmodem Auto-Start...", 0, 0, cfg_zmodem_autostart},
    {&T::setup, kNo, "-", 0, 0, nullptr},
    {&T::setup, Cmd::HostModeSetup, "Host Mode Setup...", 5, 0, host_setup},
    {&T::setup, kNo, "-", 0, 0, nullptr},
    {&T::setup, Cmd::Color, "Color...", 0, 0, cfg_colors},
    {&T::setup, Cmd::Hardware, "Hardware...", 0, 0, cfg_hardware},
    {&T::setup, kNo, "-", 0, 0, nullptr},
    {&T::setup, Cmd::Services, "Services", 2, 0, nullptr, &T::services},
    {&T::setup, kNo, "-", 0, 0, nullptr},
    {&T::setup, Cmd::MacroKeys, "Macro Keys", 6, 0, nullptr, &T::macros},

    {&T::services, Cmd::NetworkNumbers, "Network Numbers...", 0, 0, cfg_network_numbers},
    {&T::services, Cmd::AccountInformation, "Account Information...", 0, 0, cfg_account_info},

    {&T::macros, Cmd::MacroKeysSet1, "Set 1...", 4, 0, macro_keys_set1},
    {&T::macros, Cmd::MacroKeysSet2, "Set 2...", 4, 0, macro_keys_set2},

    {&T::connect, Cmd::Dial, "Dial...", 0, sc::D, dial_dialog},
    {&T::connect, Cmd::Hangup, "Hangup", 0, sc::O, dial_hangup},
    {&T::connect, Cmd::SendBreak, "Send Break", 0, sc::B, send_break},
    {&T::connect, Cmd::Answer, "Answer", 0, 0, dial_answer},
    {&T::connect, kNo, "-", 0, 0, nullptr},
    {&T::connect, Cmd::PhoneList, "Phone List...", 0, sc::P, phone_list_dialog},
    {&T::connect, kNo, "-", 0, 0, nullptr},
    {&T::connect, Cmd::ChatMode, "Chat Mode", 3, sc::T, chat_toggle},
    {&T::connect, Cmd::HostMode, "Host Mode", 5, sc::M, host_mode},
    {&T::connect, kNo, "-", 0, 0, nullptr},
    {&T::connect, Cmd::RunScript, "Run Script...", 0, 0, script_menu_run},
    {&T::connect, kNo, "-", 0, 0, nullptr},
    {&T::connect, Cmd::Compuserve, "Compuserve", 0, 0, compuserve},
    {&T::connect, Cmd::DowJones, "Dow Jones", 4, 0, dow_jones},
    {&T::connect, Cmd::Genie, "GEnie", 0, 0, genie},
};

// The items of a transfer menu: one a protocol, a separator between groups.
void add_protocol_items(menu* m, Cmd way) {
    int group = -1;
    for (const XferProtocol& p : xfer_protocols()) {
        if (group >= 0 && p.group != group) menu_add_separator(m);
        group = p.group;
        if (way == Cmd::SendFile)
            menu_add_item(m, p.menu_text, p.hot_index, send_command(p.id), p.menu_send);
        else
            menu_add_item(m, p.menu_text, p.hot_index, receive_command(p.id), p.menu_receive);
    }
}

int item_of(const menu* m, Cmd c) {
    for (int i = 0; i < m->count; ++i)
        if (m->items[i].command == command(c)) return i;
    return -1;
}

menu* menu_of(MenuTree& t, MenuOf m) {
    if (!(t.*m)) t.*m = menu_create();
    return t.*m;
}

// Builds the tree from the table: every menu's items in row order; then,
// menu by menu, the texts padded to the widest, the accelerators appended
// ("Alt-X" at the right edge), the submenu marks put in the last column and
// the texts padded again; then the titles of the bar.
void build_tree(MenuTree& t) {
    std::vector<menu*> menus;
    for (const Row& r : kTree) {
        if (!r.in) continue;
        menu* m = menu_of(t, r.in);
        if (std::find(menus.begin(), menus.end(), m) == menus.end()) menus.push_back(m);
        if (!r.text)
            add_protocol_items(m, r.command);
        else if (std::string_view(r.text) == "-")
            menu_add_separator(m);
        else
            menu_add_item(m, r.text, r.hot, command(r.command), r.proc);
    }
    for (menu* m : menus) {
        auto each_item = [&](auto&& f) {
            for (const Row& r : kTree)
                if (r.in && r.text && r.command != Cmd::None && t.*r.in == m)
                    f(r, item_of(m, r.command));
        };
        menu_pad(m);
        each_item([m](const Row& r, int i) {
            if (r.key) menu_add_accel(m, i, r.key);
        });
        each_item([&t, m](const Row& r, int i) {
            if (r.submenu) menu_attach(m, menu_of(t, r.submenu), i);
        });
        menu_pad(m);
    }
    for (const Row& r : kTree)
        if (!r.in) menu_bar_add(t.bar, r.text, r.key, menu_of(t, r.submenu));
}

}  // namespace

// The tree belongs to the current context: the reference must not outlive it, and a new context
// needs its own menu_build.
const MenuTree& menu_tree() { return app::context().menus; }

void menu_tree_check(Cmd which, bool on) { menu_set_check(menu_tree().bar, command(which), on); }
bool menu_tree_checked(Cmd which) { return menu_checked(menu_tree().bar, command(which)); }

void menu_build() {
    if (app::context().menus.bar) return;
    MenuTree& t = app::context().menus;
    t.bar = menu_bar_create();
    build_tree(t);


    // The long-lived dialogs.
    msg_build();
    cfg_build();
}
