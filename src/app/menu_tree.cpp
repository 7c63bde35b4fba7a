// The command tree. Owners not built yet are placeholders that do nothing;
// each is replaced by its owner's procedure as that owner arrives.
#include "app/menu_tree.h"

#include "app/context.h"

#include <string>

#include "config/cfg.h"
#include "dial/dial.h"
#include "dial/phone_list.h"
#include "settings/setup.h"
#include "app/startup.h"
#include "app/terminal_window.h"
#include "edit/print.h"
#include "serial/com.h"
#include "term/capture.h"
#include "term/linebuf.h"
#include "ui/linebuf_view.h"
#include "ui/fsel.h"
#include "ui/help.h"
#include "ui/msg.h"
#include "xfer/protocols.h"

namespace {

// Commands whose owners are still to come say so instead of doing nothing.
void not_yet(const char* what) {
    std::string text = std::string(what) + " is not available yet";
    msg_error(text.c_str());
}

void help_index() { help_show(nullptr); }
void capture_toggle() { cap_toggle(); }
void ed_old_file() { not_yet("Editor: Old File"); }
void ed_new_file() { not_yet("Editor: New File"); }
void ed_line_buffer() { not_yet("Editor: Line Buffer"); }
void line_buffer_view() { lb_view(); }
void clear_screen() { terminal_clear_screen(); }
void host_setup() { not_yet("Host Mode Setup"); }
void cfg_network_numbers() { not_yet("Network Numbers"); }
void cfg_account_info() { not_yet("Account Information"); }
void cfg_macro_keys_1() { not_yet("Macro Keys Set 1"); }
void cfg_macro_keys_2() { not_yet("Macro Keys Set 2"); }
void phone_list_dialog() { pl_dialog(); }
void chat_toggle() { not_yet("Chat Mode"); }
void host_mode() { not_yet("Host Mode"); }
void script_menu_run() { not_yet("Run Script"); }
void svc_compuserve() { not_yet("Compuserve"); }
void svc_dowjones() { not_yet("Dow Jones"); }
void svc_genie() { not_yet("GEnie"); }
void quit() { shutdown(); }
void send_break() { com_send_break(); }

const char kSep[] = "-";

// The Send and Receive submenus: one item a protocol, a separator between
// groups.
menu* transfer_menu(XferMenuProc XferProtocol::*proc) {
    menu* m = menu_create();
    int group = -1;
    for (const XferProtocol& p : xfer_protocols()) {
        if (group >= 0 && p.group != group) menu_add_item(m, kSep, false, false, 0, nullptr);
        group = p.group;
        menu_add_item(m, p.menu_text, true, false, p.hot_index, p.*proc);
    }
    menu_pad(m);
    return m;
}

void setup_applied() {
    msg_apply_setup();
    cfg_apply_setup();
    fsel_apply_setup();
    help_apply_setup();
}

}  // namespace

const MenuTree& menu_tree() { return app::context().menus; }

void menu_tree_check(MenuCheck which, bool on) {
    switch (which) {
        case MenuCheck::Capture: menu_set_check(app::context().menus.file, 3, on); break;
        case MenuCheck::Printer: menu_set_check(app::context().menus.file, 6, on); break;
        case MenuCheck::ChatMode: menu_set_check(app::context().menus.connect, 7, on); break;
    }
}

void menu_build() {
    if (app::context().menus.bar) return;
    MenuTree& t = app::context().menus;
    t.bar = menu_bar_create();

    t.system = menu_create();
    menu_add_item(t.system, "About Korvex...", true, false, 0, about_box);
    menu_add_item(t.system, "Help...", true, false, 0, help_index);
    menu_pad(t.system);
    menu_add_accel(t.system, 1, 'H', 35);
    menu_pad(t.system);

    t.send = transfer_menu(&XferProtocol::menu_send);
    t.receive = transfer_menu(&XferProtocol::menu_receive);

    t.file = menu_create();
    menu_add_item(t.file, "Send File", true, false, 0, nullptr);
    menu_add_item(t.file, "Receive File", true, false, 0, nullptr);
    menu_add_item(t.file, kSep, false, false, 0, nullptr);
    menu_add_item(t.file, "Capture Text", true, false, 0, capture_toggle);
    menu_add_item(t.file, kSep, false, false, 0, nullptr);
    menu_add_item(t.file, "Print File...", true, false, 0, prn_print_file);
    menu_add_item(t.file, "Toggle Printer", true, false, 0, prn_toggle);
    menu_add_item(t.file, kSep, false, false, 0, nullptr);
    menu_add_item(t.file, "DOS Shell", true, false, 0, dos_shell);
    menu_add_item(t.file, "Quit", true, false, 0, quit);
    menu_pad(t.file);
    menu_add_accel(t.file, 8, 'Z', 44);
    menu_add_accel(t.file, 9, 'Q', 16);
    menu_attach(t.file, t.send, 0);
    menu_attach(t.file, t.receive, 1);
    menu_pad(t.file);

    t.editor = menu_create();
    menu_add_item(t.editor, "Old File       ", true, false, 0, ed_old_file);
    menu_add_item(t.editor, "New File       ", true, false, 0, ed_new_file);
    menu_add_item(t.editor, "Line Buffer    ", true, false, 0, ed_line_buffer);
    menu_pad(t.editor);

    t.edit = menu_create();
    menu_add_item(t.edit, "Editor      ", true, false, 0, nullptr);
    menu_add_item(t.edit, "Line Buffer ", true, false, 0, line_buffer_view);
    menu_add_item(t.edit, "Clear Screen", true, false, 0, clear_screen);
    menu_pad(t.edit);
    menu_add_accel(t.edit, 1, 'L', 38);
    menu_attach(t.edit, t.editor, 0);
    menu_pad(t.edit);

    t.services = menu_create();
    menu_add_item(t.services, "Network Numbers...", true, false, 0, cfg_network_numbers);
    menu_add_item(t.services, "Account Information...", true, false, 0, cfg_account_info);
    menu_pad(t.services);

    t.macros = menu_create();
    menu_add_item(t.macros, "Set 1...", true, false, 4, cfg_macro_keys_1);
    menu_add_item(t.macros, "Set 2...", true, false, 4, cfg_macro_keys_2);
    menu_pad(t.macros);

    t.setup = menu_create();
    menu_add_item(t.setup, "Line Settings...", true, false, 0, cfg_line_settings);
    menu_add_item(t.setup, "Modem Setup...", true, false, 6, cfg_modem_setup);
    menu_add_item(t.setup, "Terminal Options...", true, false, 0, cfg_terminal_options);
    menu_add_item(t.setup, kSep, false, false, 0, nullptr);
    menu_add_item(t.setup, "Host Mode Setup...", true, false, 5, host_setup);
    menu_add_item(t.setup, kSep, false, false, 0, nullptr);
    menu_add_item(t.setup, "Color...", true, false, 0, cfg_colors);
    menu_add_item(t.setup, "Hardware...", true, false, 0, cfg_hardware);
    menu_add_item(t.setup, kSep, false, false, 0, nullptr);
    menu_add_item(t.setup, "Services", true, false, 2, nullptr);
    menu_add_item(t.setup, kSep, false, false, 0, nullptr);
    menu_add_item(t.setup, "Macro Keys", true, false, 6, nullptr);
    menu_pad(t.setup);
    menu_attach(t.setup, t.services, 9);
    menu_attach(t.setup, t.macros, 11);
    menu_pad(t.setup);

    t.connect = menu_create();
    menu_add_item(t.connect, "Dial...", true, false, 0, dial_dialog);
    menu_add_item(t.connect, "Hangup", true, false, 0, dial_hangup);
    menu_add_item(t.connect, "Send Break", true, false, 0, send_break);
    menu_add_item(t.connect, "Answer", true, false, 0, dial_answer);
    menu_add_item(t.connect, kSep, false, false, 0, nullptr);
    menu_add_item(t.connect, "Phone List...", true, false, 0, phone_list_dialog);
    menu_add_item(t.connect, kSep, false, false, 0, nullptr);
    menu_add_item(t.connect, "Chat Mode", true, false, 3, chat_toggle);
    menu_add_item(t.connect, "Host Mode", true, false, 5, host_mode);
    menu_add_item(t.connect, kSep, false, false, 0, nullptr);
    menu_add_item(t.connect, "Run Script...", true, false, 0, script_menu_run);
    menu_add_item(t.connect, kSep, false, false, 0, nullptr);
    menu_add_item(t.connect, "Compuserve", true, false, 0, svc_compuserve);
    menu_add_item(t.connect, "Dow Jones", true, false, 4, svc_dowjones);
    menu_add_item(t.connect, "GEnie", true, false, 0, svc_genie);
    menu_pad(t.connect);
    menu_add_accel(t.connect, 0, 'D', 32);
    menu_add_accel(t.connect, 1, 'O', 24);
    menu_add_accel(t.connect, 2, 'B', 48);
    menu_add_accel(t.connect, 5, 'P', 25);
    menu_add_accel(t.connect, 7, 'T', 20);
    menu_add_accel(t.connect, 8, 'M', 50);
    menu_pad(t.connect);

    menu_bar_add(t.bar, "\x04", 0, t.system);
    menu_bar_add(t.bar, "File", 33, t.file);
    menu_bar_add(t.bar, "Edit", 18, t.edit);
    menu_bar_add(t.bar, "Setup", 31, t.setup);
    menu_bar_add(t.bar, "Connect", 46, t.connect);

    MenuHooks& h = menu_hooks();
    h.help_index = help_index;
    h.clear_screen = clear_screen;

    // The long-lived dialogs.
    msg_build();
    cfg_build();
    prn_set_check_hook([](bool on) { menu_tree_check(MenuCheck::Printer, on); });
    cap_set_hooks(fsel_choose_capture_file, [](bool on) { menu_tree_check(MenuCheck::Capture, on); });

    SetupUiHooks& s = setup_ui_hooks();
    s.confirm_retry = msg_drive_retry;
    s.error = msg_error;
    s.applied = setup_applied;
}
