#include "app/startup.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "app/automation.h"
#include "app/context.h"
#include "app/headless.h"
#include "config/cfg.h"
#include "dial/dial.h"
#include "settings/conf.h"
#include "settings/dirs.h"
#include "app/help_dir.h"
#include "app/main_loop.h"
#include "app/main_state.h"
#include "ui/menu.h"
#include "app/ports.h"
#include "ui/row0.h"
#include "settings/setup.h"
#include "app/switches.h"
#include "app/terminal_window.h"
#include "app/wiring.h"
#include "settings/line_text.h"
#include "settings/views.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/printer.h"
#include "platform/signals.h"
#include "serial/com.h"
#include "serial/port_map.h"
#include "term/capture.h"
#include "term/linebuf.h"
#include "term/scr.h"
#include "term/vt.h"
#include "ui/attrs.h"
#include "ui/help.h"
#include "ui/msg.h"
#include "ui/wn.h"

// Line settings from the command line replace the live ones for this run.
void apply_line_arg(const Switches& sw) {
    setup_block& l = live();
    const std::optional<LineArg>& port_line =
        l.com_port >= 1 && l.com_port <= 4 ? sw.com_line[static_cast<size_t>(l.com_port - 1)]
                                           : std::nullopt;
    const std::optional<LineArg>& a = sw.line ? sw.line : port_line;
    if (!a) return;
    l.baud_code = static_cast<int16_t>(a->baud_code);
    l.data_bits = static_cast<decltype(l.data_bits)>(a->data_bits);
    l.parity = static_cast<decltype(l.parity)>(a->parity);
    l.stop_bits = static_cast<decltype(l.stop_bits)>(a->stop_bits);
}

// The emulation this run starts in: the live port's own (COMn.emulation in
// korvex.conf) when it has one, else the setup's; --emulation= over both,
// for this run.
void apply_emulation_choice(const Switches& sw) {
    setup_block& l = live();
    Emulation e;
    if (!conf_port_emulation(l.com_port, &e)) e = live_emulation();
    if (sw.emulation) e = *sw.emulation;
    if (stored_emulation(e) == l.emulation) return;
    l.emulation = stored_emulation(e);
    if (is_vt1xx(e)) {
        l.vt_mode = 1;
        l.vt102 = e == Emulation::Vt102 ? 1 : 0;
    } else if (e == Emulation::Vt52) {
        l.vt_mode = 2;
        l.vt102 = 0;
    }
}

int korvex_main(int argc, char** argv) {
    // The program's state, for the whole run (shutdown ends the process
    // from inside the main loop).
    platform::ScopedContext<app::Context> context;
    platform::ignore_broken_pipe();
    Switches sw = parse_switches(argc, argv);
    if (!sw.error.empty()) {
        std::fprintf(stderr, "korvex: %s\n", sw.error.c_str());
        std::string usage = kUsage;
        std::fprintf(stderr, "%s\n", usage.substr(0, usage.find('\n')).c_str());
        return 2;
    }
    if (sw.help) {
        std::puts(kUsage);
        std::puts(kAutoUsage);
        return 0;
    }
    if (sw.version) {
        std::printf("korvex %s\n", kVersion);
        return 0;
    }

    // What an unattended run names (a script, a transfer, a log, a mirror
    // socket) is looked at before anything starts.
    if (const std::string why = automation_begin(sw.automation); !why.empty()) {
        std::fprintf(stderr, "korvex: %s\n", why.c_str());
        return 2;
    }

    // The directories: where the user started, where the help files are.
    Dirs& d = dirs();
    d.start_dir = platform::current_dir();
    d.help_dir = find_help_dir(d.start_dir);
    if (d.help_dir.empty()) return 1;
    // Transfers, capture and the file dialogs start where the user started
    // the program (later dialogs remember where they were left); scripts
    // are shipped with the help files.
    d.work_dir = d.start_dir;
    d.script_dir = d.help_dir;

    MainState& m = main_state();
    m.start_host = sw.start_host;
    m.start_chat = sw.start_chat;
    m.show_about = sw.show_about;
    // korvex.conf before the ports: it holds each port's host character set.
    conf_load();
    configure_ports(sw, d.help_dir);
    set_backspace_sends_del(conf_backspace_del());

    // Console and window kit.
    platform::install_terminal_restore();
    if (sw.automation.headless) return headless_main(sw);
    platform::set_console(platform::make_curses_console());
    if (!platform::console().start()) {
        std::fputs("korvex: cannot use this terminal\n", stderr);
        return 1;
    }
    wn_begin();
    wire_program();
    wn_frame_chars(218, 191, 196, 179, 192, 217);

    live().tx_timeout = 3;
    bool loaded = setup_load() == 1;
    if (loaded) {
        dlg_attrs_update();
    } else {
        // First run: the monitor question (which sets the colours and
        // saves), then the defaults, saved at once.
        live().monitor_type = 3;
        platform::screen().fill({' ', 0x07});
        dlg_attrs_update();
        ask_monitor_type();
        setup_defaults();
        setup_save();
    }

    // The screen is cleared in attribute 7 before the terminal screen takes
    // its initial attribute from it; then row 0 is drawn.
    platform::screen().fill({' ', 0x07});
    platform::screen().set_cursor(0, 0);
    scr_init();
    scr_set_monochrome(display_monitor_type() == kMonitorMono);
    row0_draw();
    wn_window* term = wn_popup(1000, 1, 0, 80, 24, 7, 7);
    set_terminal_window(term);
    wn_scroll(term, true);
    wn_activate(term);
    wn_wrap(term, true);
    wn_sync(term, true);
    platform::screen().set_cursor_shape(6, 12);

    if (platform::console().mouse().present) platform::console().mouse_show();
    // First run: which COM port the modem is on (saved with the setup), and
    // what is on the line.
    if (!loaded) {
        cfg_modem_port_init();
        cfg_ask_line_use();
    }
    apply_emulation_choice(sw);

    lb_init();
    vt_reset_live();

    apply_line_arg(sw);
    row0_line_settings();

    // A telnet host that asks is told the live emulation.
    com_set_terminal_type(telnet_terminal_type(live_emulation()));
    setup_set_main_screen_up(true);
    bool opened = open_live_port() == 0;
    if (!opened) {
        cfg_port_error();
    } else {
        send_init_string();
    }
    scr_set_cursor(2, 0);
    MenuLatch& latch = menu_latch();
    latch.alt_latch = latch.alt_consumed = latch.menu_requested = latch.mouse_menu = false;
    // No line open says so first; a damaged setup file loaded with its bad
    // values put back to their defaults says so in place of the help hint.
    status_message(!opened                          ? kNoLineOpen
                   : loaded && setup_was_repaired() ? "Setup repaired"
                                                    : "Alt-H for help");
    help_init();
    // What korvex.conf held that was not used (or why it was not read),
    // once, before the greeting.
    msg_notice(" Notice ", conf_notice());
    if (m.show_about) about_box();
    automation_after_startup(sw.automation, opened);
    main_loop();
}

void shutdown_line() {
    // With carrier the user is asked whether to hang up; No keeps the call
    // up (DTR stays on). Without carrier, or once hung up, the modem is
    // reset and DTR dropped. A terminal too small to show the question
    // leaves as No does: the call is not hung up unasked. A line with no
    // modem on it (a shell on a pty, a console cable, a host over TCP) is
    // left at once with DTR dropped: nothing there understands the question
    // or the modem's commands.
    if (!com_is_open()) return;
    if (!com_port_has_modem()) {
        com_dtr_off();
        return;
    }
    if (com_carrier() && platform::console().too_small()) return;
    const bool hung_up = com_carrier() && dial_ask_hang_up("Leaving Korvex");
    if (hung_up || !com_carrier()) com_puts("ATZ\r");
    if (!com_carrier()) com_dtr_off();
}

namespace {

// The line, capture and printers closed, the screen given back.
void close_all() {
    automation_close();
    com_close();
    cap_close();
    platform::printer_close_all();
    if (terminal_window()) wn_close(terminal_window());
    wn_end();
    platform::console().stop();
}

}  // namespace

void shutdown_on_signal(int sig) {
    close_all();
    const char* name = sig == SIGTERM ? "SIGTERM" : sig == SIGHUP ? "SIGHUP" : sig == SIGUSR1 ? "SIGUSR1" : "a signal";
    std::fprintf(stderr, "korvex: %s during a file transfer: the transfer was cancelled\n", name);
    platform::end_by_signal(sig);
}

void shutdown() { shutdown_with_status(0, ""); }

void shutdown_with_status(int status, const std::string& message) {
    shutdown_line();
    close_all();
    if (!message.empty()) std::fprintf(stderr, "korvex: %s\n", message.c_str());
    platform::change_dir(dirs().help_dir);
    std::exit(status);
}
