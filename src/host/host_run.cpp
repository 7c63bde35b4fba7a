// host_run: the modem prepared, calls waited for and answered, the log-on,
// the welcome text, the command loop, the hang-up, and the end.
#include <strings.h>

#include <string>

#include "dial/dial.h"
#include "host/chat.h"
#include "host/connect_match.h"
#include "host/context.h"
#include "host/host.h"
#include "host/host_commands.h"
#include "host/host_files.h"
#include "host/host_input.h"
#include "platform/bell.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/idle.h"
#include "serial/com.h"
#include "settings/dirs.h"
#include "settings/setup.h"
#include "settings/views.h"
#include "term/chat_flag.h"
#include "term/scr.h"
#include "term/term_io.h"
#include "ui/attrs.h"
#include "ui/msg.h"
#include "ui/row0.h"
#include "ui/wn.h"

namespace {

constexpr int kStatusCol = 9;
constexpr const char* kStatusText = "Host Mode  Alt-M to exit";
constexpr uint64_t kLogOnWaitMs = 50ull * 1000 * 10000 / 182065;  // 50 ticks: 2746 ms
constexpr int kBaudCodes[] = {3, 12, 24, 48, 96, 192, 384, 576, 1152};

HostState& hs() { return host::context().host; }

void reopen() {
    const LineView l = line_view();
    com_reopen(l, l.xon_xoff, l.tx_timeout);
    row0_line_settings();
}

void show_host_status() {
    for (int i = 0; kStatusText[i]; ++i)
        bios_write_n(0, kStatusCol + i, static_cast<uint8_t>(kStatusText[i]), attr_bar(), 1);
}

// Up to 3 tries of the host init string; true when the modem said OK.
bool modem_setup() {
    for (int i = 0; i < 3; ++i) {
        delay_ticks(5);
        com_puts(live().host_init_string);
        com_putc(13);
        const bool ok = wait_for_text("OK", 2, false) == 1;
        delay_ticks(5);
        if (ok) return true;
    }
    return false;
}

// The speed of the connect line: what follows "CONNECT" up to its end,
// waiting a little for the rest of it.
int connect_speed() {
    std::string rest;
    const uint64_t deadline = platform::millis() + 500;
    while (rest.size() < 16) {
        const HostEvent e = host_next_event(deadline, false);
        if (e.kind == HostEvent::None) break;
        if (e.kind != HostEvent::Caller) continue;
        if (e.byte == 13 || e.byte == 10) break;
        rest.push_back(static_cast<char>(e.byte));
        scr_putc(e.byte);
    }
    return host_connect_speed(rest);
}

// Waits for a call: true when one connected, false when the operator ended
// host mode (Alt-M or Esc).
bool wait_for_call() {
    status_message("Waiting for call");
    ConnectMatcher match;
    for (;;) {
        const HostEvent e = host_next_event(platform::kForever, false);
        if (e.kind == HostEvent::Key) {
            if (host_is_alt(e.key, 'm') || e.key.ch == 27) return false;
            continue;
        }
        if (e.kind != HostEvent::Caller) continue;
        scr_putc(e.byte);  // the modem's RING and CONNECT, as the operator follows them
        if (!match.feed(e.byte)) continue;
        const int speed = connect_speed();
        scr_putc(13);
        scr_putc(10);
        bool valid = false;
        for (int code : kBaudCodes) valid = valid || code == speed;
        if (live().host_lock_baud == 0 && valid && speed != line_view().baud_code) {
            set_line_speed(speed);
            row0_line_settings();
        }
        status_message("User connecting ");
        alert_chirps();
        return true;
    }
}

// The password prompts: the caller's access level.
int log_on() {
    HostState& h = hs();
    // 50 ticks from the connect, to the millisecond (a tick count would
    // wait up to a tick more).
    const uint64_t until = platform::millis() + kLogOnWaitMs;
    while (platform::millis() < until) platform::idle_until(until);
    term_rx_flush();
    const setup_block& l = live();
    if (!l.host_use_passwords) return 2;
    host_send("\r\n\r\n");
    h.file_name_mode = false;
    for (int i = 0; i < 4; ++i) {
        host_prompt(2);
        const int r = host_read_line(true, true);
        std::string typed;
        typed.swap(h.input);
        if (r != 1) {
            if (h.timed_out || !h.on || host_line_down()) return 0;
            continue;
        }
        // An empty password gives nobody access.
        if (l.host_cd_password[0] && strcasecmp(typed.c_str(), l.host_cd_password) == 0) return 2;
        if (l.host_password[0] && strcasecmp(typed.c_str(), l.host_password) == 0) return 1;
    }
    return 0;
}

void serve_caller() {
    HostState& h = hs();
    h.timed_out = false;
    h.goodbye = false;
    h.level = log_on();
    if (h.level > 0) {
        status_message("User on-line    ");
        host_send_file("HOSTMSG.TXT");
        host_command_loop();
    } else if (!host_line_down()) {
        host_send("\r\nAccess denied.\r\n");
    }
    h.level = 0;
}

void end_host_mode() {
    HostState& h = hs();
    h.on = false;
    status_message("                ");
    const HostState& s = h;
    if (com_carrier() && com_is_open()) {
        set_line_format('N', 8, 1);
    } else {
        set_line_format(s.saved_parity, s.saved_data, s.saved_stop);
        set_line_speed(s.saved_baud);
    }
    reopen();
    platform::change_dir(s.saved_cwd);
    row0_draw();
    if (!com_carrier() && com_port_has_modem()) {
        com_puts(live().init_string);
        com_putc(13);
    }
}

}  // namespace

void host_run() {
    HostState& h = hs();
    if (h.on) return;
    show_host_status();
    status_message("Setting up");
    const std::string root = host_real_dir(live().host_path);
    if (root.empty()) {
        msg_error("Host Path does not exist");
        status_message("");
        row0_draw();
        return;
    }
    h.prompt = 1;
    h.file_name_mode = false;
    h.saved_cwd = platform::current_dir();
    h.root = h.dir = root;

    const LineView l = line_view();
    h.saved_baud = l.baud_code;
    h.saved_parity = l.parity;
    h.saved_data = l.data_bits;
    h.saved_stop = l.stop_bits;
    set_line_format('N', 8, 1);
    const int lock = live().host_lock_baud;
    if (lock) set_line_speed(lock);
    reopen();
    show_host_status();

    if (chat_mode_active()) chat_off();
    h.on = true;

    bool caller_on = false;
    if (com_carrier()) {
        if (dial_ask_hang_up("Entering Host Mode") == 0) {
            status_message("User connecting ");
            caller_on = true;
        }
        show_host_status();
    }
    if (!caller_on && !modem_setup()) {
        h.on = false;
        msg_error("Modem not responding");
        end_host_mode();
        return;
    }
    while (h.on) {
        if (!caller_on && !wait_for_call()) break;
        caller_on = false;
        serve_caller();
        platform::change_dir(h.root);
        h.dir = h.root;
        if (!h.on) break;
        delay_ticks(20);
        dial_drop_line();
        if (!lock) {
            set_line_speed(h.saved_baud);
            reopen();
        }
        delay_ticks(20);
        if (h.on) modem_setup();
        term_rx_flush();
    }
    end_host_mode();
}
