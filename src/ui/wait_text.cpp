// wait_for_text: watches the line for a text, with a time-out and Esc.
#include <cstring>
#include <string>

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/idle.h"
#include "serial/com.h"
#include "ui/context.h"
#include "ui/msg.h"

WaitTextEcho& wait_text_echo() { return ui::context().msg.wait_echo; }

int wait_for_text(const char* text, int seconds, bool esc_cancels) {
    const size_t len = text ? std::strlen(text) : 0;
    if (len == 0) return 1;
    platform::Console& con = platform::console();
    // The limit counts timer ticks (18.2 a second) from now; the monotonic
    // clock measures them, so a wait across midnight needs no correction.
    const uint64_t deadline =
        platform::millis() + platform::ms_from_ticks(static_cast<uint64_t>(seconds < 0 ? 0 : seconds) * 182 / 10);
    const bool hide = wait_text_echo().active;
    if (hide) con.mouse_hide();
    std::string window;
    int result = 0;
    while (platform::millis() < deadline) {
        bool busy = false;
        while (com_rx_count() > 0) {
            busy = true;
            uint8_t b = static_cast<uint8_t>(com_getc());
            if (wait_text_echo().active && wait_text_echo().echo) wait_text_echo().echo(b);
            if (b == 0) continue;
            window.push_back(static_cast<char>(b));
            if (window.size() > len) window.erase(0, window.size() - len);
            if (window.size() == len && std::memcmp(window.data(), text, len) == 0) {
                result = 1;
                break;
            }
        }
        if (result) break;
        if (con.key_waiting()) {
            busy = true;
            platform::Key k = con.read_key();
            if (esc_cancels && k.scan == platform::scan::Esc) break;
        }
        if (!busy) platform::idle_until(deadline);
    }
    if (hide) con.mouse_show();
    return result;
}
