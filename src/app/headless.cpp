#include "app/headless.h"

#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>

#include "app/automation.h"
#include "app/context.h"
#include "app/headless_console.h"
#include "app/headless_out.h"
#include "app/main_loop.h"
#include "app/ports.h"
#include "app/shell_transfer.h"
#include "app/startup.h"
#include "app/switches.h"
#include "app/terminal_window.h"
#include "app/wiring.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/idle.h"
#include "platform/signals.h"
#include "script/script.h"
#include "serial/com.h"
#include "settings/conf.h"
#include "settings/dirs.h"
#include "settings/line_text.h"
#include "settings/setup.h"
#include "settings/views.h"
#include "term/linebuf.h"
#include "term/term_io.h"
#include "term/scr.h"
#include "term/vt.h"
#include "ui/attrs.h"
#include "ui/wn.h"
#include "xfer/xfer_watch.h"

namespace {

HeadlessConsole& headless_console() { return static_cast<HeadlessConsole&>(platform::console()); }

void say(const std::string& text) { std::fprintf(stderr, "korvex: %s\n", text.c_str()); }

// A script's ECHO and local echo: its text on standard error, CR LF as
// the line end standard error uses.
void show_text(std::string_view text) {
    std::string s;
    for (char c : text)
        if (c != '\r') s.push_back(c);
    std::fwrite(s.data(), 1, s.size(), stderr);
    std::fflush(stderr);
}

void error_text(const std::string& text) { say(text); }

// A script's transfer: its bytes are no text for standard output; its
// progress goes to standard error when that is a terminal.
struct HoldOutput : TransferProgress {
    HoldOutput() : TransferProgress(isatty(2) == 1) {}
    void opened(XferDirection) override { hold(true); }
    void closed() override {
        TransferProgress::closed();
        hold(false);
    }
    static void hold(bool on) {
        if (AutoState& s = auto_state(); s.out) s.out->hold(on);
    }
};

// The terminal screen and window as the full-screen start-up makes them,
// on a console that shows nothing: the emulation, the line buffer and the
// status area work on cells that are never presented.
void make_screen() {
    wn_begin();
    wire_program();
    wn_frame_chars(218, 191, 196, 179, 192, 217);
    live().tx_timeout = 3;
    // No setup file: the first run's defaults, for this run only (no
    // questions, nothing written).
    if (setup_load() != 1) {
        live().monitor_type = 3;
        setup_defaults();
    }
    dlg_attrs_update();
    platform::screen().fill({' ', 0x07});
    scr_init();
    wn_window* term = wn_popup(1000, 1, 0, 80, 24, 7, 7);
    set_terminal_window(term);
    wn_scroll(term, true);
    wn_activate(term);
    wn_wrap(term, true);
    wn_sync(term, true);
}

// What waits to go on the line: standard input's bytes and the mirror
// clients'. True when it did something.
bool send_input() {
    bool did = automation_pass();
    const std::string in = headless_console().take_input();
    if (!in.empty() && com_is_open()) {
        com_write(reinterpret_cast<const uint8_t*>(in.data()), static_cast<int>(in.size()));
        did = true;
    }
    return did;
}

// The end of a run: what is queued goes out (a second at most), then the
// line, the taps and the screen close.
[[noreturn]] void leave(int status, const std::string& message = "") {
    const uint64_t until = platform::millis() + 1000;
    while (com_is_open() && com_line_state() != LineState::Closed && com_tx_pending() > 0 &&
           platform::millis() < until)
        platform::idle_until(platform::millis() + 10);
    if (AutoState& s = auto_state(); s.out) s.out->flush();
    if (const int sig = platform::held_end_signal()) shutdown_on_signal(sig);
    shutdown_with_status(status, message);
}

// Takes what the line brings, sends what waits, until the line closes
// or standard output has gone.
[[noreturn]] void run_loop() {
    uint64_t frame_ms = 0;
    for (;;) {
        if (const int sig = platform::held_end_signal()) shutdown_on_signal(sig);
        bool received = false, busy = true;
        while (busy) {
            com_drain_replies();
            busy = send_input();
            if (term_rx_waiting() > 0) {
                received = true;
                busy = true;
                if (!main_receive_pass()) busy = send_input();
            }
            busy = busy && term_rx_waiting() > 0;
        }
        if (AutoState& s = auto_state(); s.out) {
            s.out->flush();
            if (s.out->gone()) leave(0);
        }
        if (com_line_state() == LineState::Closed && term_rx_waiting() <= 0) leave(0);
        frame_ms = received ? platform::next_stream_frame_ms(frame_ms, received, false) : 0;
        platform::idle_until_batched(platform::kForever,
                                     frame_ms > 0 ? platform::stream_batch_ms(frame_ms, com_receive_hold_ms()) : 0);
    }
}

}  // namespace

int headless_main(const Switches& sw) {
    const AutoSwitches& a = sw.automation;
    // Standard input goes on the line unless it is a terminal (nobody types
    // into a headless run) or a transfer owns the line.
    const int in_fd = isatty(0) == 1 || a.transfer() ? -1 : 0;
    platform::set_console(std::make_unique<HeadlessConsole>(in_fd));
    make_screen();
    apply_emulation_choice(sw);
    lb_init();
    vt_reset_live();
    apply_line_arg(sw);
    com_set_terminal_type(telnet_terminal_type(live_emulation()));
    setup_set_main_screen_up(true);
    for (const std::string& line : conf_notice()) say(line);

    ScriptHooks& hooks = script_hooks();
    hooks.show_text = show_text;
    hooks.error_text = error_text;

    if (open_live_port() != 0) leave(3, "the line could not be opened: " + com_open_error());
    send_init_string();
    scr_set_cursor(2, 0);  // where the full-screen start-up leaves it

    AutoState& s = auto_state();
    if (a.transfer()) leave(shell_transfer(a));
    s.out = std::make_unique<HeadlessOut>(1, locale_out_charset());
    com_add_tap(s.out.get());
    HoldOutput hold;
    xfer_set_watch(&hold);
    if (!s.script.empty()) {
        script::context().files_dir = dirs().start_dir;
        const ScriptOutcome o = script_run_outcome(s.script.c_str());
        if (a.exit) leave(o.status);  // its error line is on standard error already
    }
    run_loop();
}
