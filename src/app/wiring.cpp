// Every upward seam of the program is installed here, each with its
// reason. A lower layer declares the seam and stays silent (or does its
// own plain default) until it is installed.
//
// Seams installed elsewhere on purpose: the serial driver installs its read
// turn as the idle primitive's parked reader while a port that parks is
// open (its lifetime is the open port's), and the shell's and the idle
// primitive's hooks are replaced only by tests.
#include "app/wiring.h"

#include "app/main_loop.h"
#include "app/menu_tree.h"
#include "app/startup.h"
#include "app/terminal_window.h"
#include "app/toggles.h"
#include "config/cfg.h"
#include "dial/dial.h"
#include "edit/print.h"
#include "host/chat.h"
#include "term/chat_flag.h"
#include "script/script.h"
#include "settings/setup.h"
#include "term/capture.h"
#include "term/printer_echo.h"
#include "ui/fsel.h"
#include "ui/help.h"
#include "ui/menu.h"
#include "ui/msg.h"

namespace {

// A setup record was applied: the dialogs that show live values follow.
void setup_applied() {
    msg_apply_setup();
    cfg_apply_setup();
    fsel_apply_setup();
    help_apply_setup();
}

}  // namespace

void wire_program() {
    menu_build();
    // "h" on the bar runs the Help... command (the help index); the menu
    // mechanism names no command.
    menu_hooks().help_index = menu_command_proc(command(Cmd::Help));
    // The setup file (settings) asks and reports through the message boxes
    // (ui), and an applied record refreshes the dialogs above it.
    SetupUiHooks& setup = setup_ui_hooks();
    setup.confirm_retry = msg_drive_retry;
    setup.error = msg_error;
    setup.applied = setup_applied;
    // Capture (term) ended by a failed write: the File menu's check mark (app) goes off.
    cap_set_stopped_notice(capture_stopped);
    // The printer echo (term) checks the printer with edit's Print Error box,
    // which lets the user retry or give up.
    prn_set_echo_check([](uint8_t) { return static_cast<int>(prn_ready()); });
    // A file dialog (ui) that finds no directory to enter ends the program (app).
    fsel_set_fatal_hook(shutdown);
    // A phone-list entry's script (dial) runs after its connect (script).
    dial_script_runner() = [](const std::string& name) { return script_run(name.c_str()); };
    // What a script's IN reads is shown through the live emulation as the
    // main loop shows it, and CLS clears as Edit's Clear Screen does (app).
    script_hooks().show_received = main_receive_byte;
    script_hooks().clear_screen = terminal_clear_screen;
    // The dialer (dial) ends chat mode (host) before it selects a VT
    // emulation, and chat mode going on or off sets the Connect menu's
    // check mark (app).
    set_chat_end_hook(chat_off);
    chat_set_changed_hook([](bool on) { menu_tree_check(Cmd::ChatMode, on); });
}
