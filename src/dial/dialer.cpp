// dial_number: plain dialing and SMART mode with its redial loop, the
// connect step with Autobaud.
#include <cstdio>
#include <cstring>
#include <string>

#include "config/cfg.h"
#include "dial/context.h"
#include "dial/dial.h"
#include "dial/smart_window.h"
#include "platform/bell.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/idle.h"
#include "serial/com.h"
#include "settings/emulation.h"
#include "settings/views.h"
#include "term/chat_flag.h"
#include "term/scr.h"
#include "ui/msg.h"
#include "ui/row0.h"

namespace {

namespace sc = platform::scan;

// Waits without spinning until a byte or a key is waiting or the deadline
// passes.
void wait_input(uint64_t deadline) {
    platform::Console& con = platform::console();
    while (com_rx_count() == 0 && !con.key_waiting() && platform::millis() < deadline)
        platform::idle_until(deadline);
}

// Reads a waiting key, if any; true when it was Esc.
bool esc_key() {
    platform::Console& con = platform::console();
    if (!con.key_waiting()) return false;
    return con.read_key().scan == sc::Esc;
}

void send_dial_command(const DialView& v, const char* number) {
    com_puts(v.dial_prefix.c_str());
    com_puts(number);
    com_putc(13);
}

// Plain dialing: the modem's text goes to the terminal until the result
// word's line ends. Esc hangs up.
int dial_plain(const DialView& v, const char* number) {
    send_dial_command(v, number);
    bool result = false;
    int prev = -1;
    for (;;) {
        bool busy = false;
        if (com_rx_count() > 0) {
            busy = true;
            const int b = com_getc();
            scr_putc(static_cast<uint8_t>(b));
            if (result) {
                if (b == 13) return 1;
            } else {
                result = b == 'B' || b == 'C' || (b == 'O' && prev == 'N');
                prev = b;
            }
        }
        if (platform::console().key_waiting()) {
            busy = true;
            if (esc_key()) {
                dial_hangup();
                return 0;
            }
        }
        if (!busy) wait_input(platform::kForever);
    }
}

// The redial loop's outcome of one wait.
enum class Got { Byte, Cancel };

// SMART mode over its window.
class Smart {
public:
    Smart(const DialView& v, const char* number) : v_(v), number_(number) {}

    // Dials until connected, failed or cancelled; result() says which.
    void run() {
        const int len = static_cast<int>(number_.size() + v_.dial_prefix.size() + 1);
        int attempt = 0;
        for (;;) {
            win_.refresh_elapsed();
            win_.show_attempt(++attempt);
            win_.show_number(number_.c_str());
            const char* status = wait_result(len);
            if (!status) return;  // cancelled, connected or failed
            redial(status);
        }
    }
    int result() const { return result_; }
    bool open() { return win_.open(number_.c_str()); }
    void close() { win_.close(); }

private:
    // Polls the window; true (after hanging up) when the user cancelled.
    bool cancelled() {
        if (!win_.cancel_requested()) return false;
        dial_hangup();
        return true;
    }

    // The next byte, waiting for it; the window is polled for each byte,
    // so a modem that floods cannot shut out Cancel and Esc.
    Got next_byte(uint8_t& b) {
        for (;;) {
            if (cancelled()) return Got::Cancel;
            if (com_rx_count() > 0) {
                b = static_cast<uint8_t>(com_getc());
                return Got::Byte;
            }
            win_.refresh_elapsed();
            wait_input(platform::millis() + 1000);
        }
    }

    // Watches the modem until a result word starts. Returns the status of
    // a busy line or a time-out (to redial), null when the dial is over
    // (result_ says how).
    const char* wait_result(int len) {
        int polls = 0;
        for (;;) {
            // A result byte starts here; anything else comes back here.
            ++polls;
            if (polls >= len + 235) return kTimeOut;
            if (cancelled()) return nullptr;
            for (;;) {
                win_.refresh_elapsed();
                if (com_rx_count() > 0) break;
                if (cancelled()) return nullptr;
                ++polls;
                if (polls > len + 5) wait_input(platform::millis() + 1000);
                if (polls >= len + 240) return kTimeOut;
            }
            const int b = com_getc();
            if (b == 'B') return kBusy;
            if (b == 'C') {
                result_ = connected();
                return nullptr;
            }
            if (b == 'N') {
                result_ = failed();
                return nullptr;
            }
        }
    }

    void redial(const char* status) {
        win_.show_status(status);
        win_.refresh_elapsed();
        com_puts(v_.init_string.c_str());
        com_putc(13);
        delay_seconds(2);
        com_flush_rx();
        win_.refresh_elapsed();
        send_dial_command(v_, number_.c_str());
        win_.show_status("REDIALING...  ");
    }

    // "C": the rest of CONNECT up to its 'T', the byte after it, then the
    // speed.
    int connected() {
        uint8_t b = 0;
        do {
            if (next_byte(b) == Got::Cancel) return 0;
            win_.refresh_elapsed();
        } while (b != 'T');
        if (next_byte(b) == Got::Cancel) return 0;
        return connect_step() ? 1 : 0;
    }

    bool connect_step() {
        win_.show_status("CONNECT   ");
        uint8_t b = 0;
        if (next_byte(b) == Got::Cancel) return false;
        const LineView line = line_view();
        int code = line.baud_code;
        if (b >= '0' && b <= '9') {
            std::string digits(1, static_cast<char>(b));
            for (int i = 0; i < 10; ++i) {
                if (next_byte(b) == Got::Cancel) return false;
                if (b < '0' || b > '9') break;
                digits.push_back(static_cast<char>(b));
            }
            win_.show_speed(digits.c_str());
            const long long speed = std::stoll(digits);
            // A speed no port runs at (garbage from the modem) keeps the
            // live one.
            if (speed / 100 >= 3 && speed / 100 <= 1152) code = static_cast<int>(speed / 100);
        }
        if (dial_view().autobaud && code != line.baud_code) {
            set_line_speed(code);
            row0_line_settings();
            const LineView now = line_view();
            com_reopen(now, now.xon_xoff, now.tx_timeout);
        }
        alert_chirps();
        delay_seconds(2);
        return true;
    }

    // "N": the failure text (NO CARRIER, NO DIALTONE, ...) up to its CR.
    int failed() {
        std::string text = "N";
        for (int i = 0; i < 14; ++i) {
            uint8_t b = 0;
            if (next_byte(b) == Got::Cancel) return 0;
            if (b == 13) break;
            text.push_back(static_cast<char>(b));
        }
        win_.show_failure(text.c_str());
        delay_seconds(2);
        dial_hangup();
        return 0;
    }

    static constexpr const char* kBusy = "BUSY           ";
    static constexpr const char* kTimeOut = "TIME OUT        ";
    const DialView& v_;
    const std::string number_;
    SmartWindow win_;
    int result_ = 0;
};

int dial_smart(const DialView& v, const char* number) {
    const LineView line = line_view();
    com_reopen(line, line.xon_xoff, line.tx_timeout);
    delay_ticks(5);
    com_puts(v.dial_prefix.c_str());
    com_puts(number);
    delay_ticks(5);
    com_putc(13);
    Smart smart(v, number);
    if (!smart.open()) return 0;
    smart.run();
    smart.close();
    return smart.result();
}

}  // namespace

int dial_number(const char* number) {
    if (!number) number = "";
    // Chat mode cannot run beside a VT100 or VT102 host.
    if (chat_mode_active() && is_vt1xx(line_view().emulation)) chat_mode_end();
    // A lost line is opened again first; one that cannot be opened, or a
    // line with no modem behind it (a host reached directly), cannot dial.
    if (!com_is_open() || com_line_state() == LineState::Closed) {
        const LineView l = line_view();
        if (com_reopen(l, l.xon_xoff, l.tx_timeout) >= 2) {
            cfg_port_error();
            return 0;
        }
    }
    if (!com_line_has_modem()) {
        msg_error(kDialNoModem);
        return 0;
    }
    const DialView v = dial_view();
    const int r = v.redial_on_busy ? dial_smart(v, number) : dial_plain(v, number);
    // The host's first text starts at column 0: the line end of the
    // modem's CONNECT (whose CR SMART mode takes and does not show) then
    // gives it a fresh row.
    if (r == 1) scr_putc(13);
    return r;
}
