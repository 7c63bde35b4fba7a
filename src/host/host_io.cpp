// The caller's dialogue: sending texts (shown in the terminal window too),
// reading a line, the prompts, paged output and its "--more--" wait.
#include <algorithm>
#include <cstring>

#include "dial/dial.h"
#include "host/chat.h"
#include "host/context.h"
#include "host/host.h"
#include "host/host_input.h"
#include "host/host_transfer.h"
#include "platform/bell.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/idle.h"
#include "serial/com.h"
#include "settings/setup.h"
#include "term/capture.h"
#include "term/linebuf.h"
#include "term/scr.h"
#include "term/term_io.h"
#include "term/term_screen.h"

namespace {

constexpr uint64_t kAnswerMs = 120000;
// A wait looks at the line at least this often, so a dropped carrier ends
// it soon.
constexpr uint64_t kLookMs = 250;
constexpr uint8_t kEsc = 27, kCR = 13, kLF = 10, kBS = 8, kDEL = 127, kBEL = 7, kTAB = 9;

HostState& hs() { return host::context().host; }

// The character shown as TTY output is: tabs to the terminal's tab stops,
// backspace erasing when destructive backspace is on.
void show(uint8_t c) {
    TermScreen& s = term_screen();
    if (c == kTAB) {
        const CursorPos p = s.cursor();
        int to = 79;
        // Finds the next stop to the right: column 5 goes to 8, 8 goes to 16, and from 72 on the
        // cursor goes to 79.
        for (int t = 0; t <= 72; t += 8)
            if (t >= p.col + 1) {
                to = t;
                break;
            }
        s.set_cursor(p.row, to);
    } else if (c == kBS) {
        s.putc(kBS);
        if (live().destructive_bs) {
            s.putc(' ');
            s.putc(kBS);
        }
    } else {
        s.putc(c);
    }
}

void echo_char(char c) { host_send_text(&c, 1); }

}  // namespace

bool host_mode_on() { return hs().on; }

bool host_line_down() {
    return !com_carrier() || com_line_gone() || com_line_state() == LineState::Closed;
}

bool host_is_alt(const platform::Key& k, char letter) {
    // An Alt key comes without a character, so ch 0 tells it from the plain typed letter.
    return k.ch == 0 && k.scan == platform::alt_letter_scan(letter);
}

// Keys come before line bytes, and both before the deadline and carrier tests, so bytes still
// waiting are delivered even after the line drops.
HostEvent host_next_event(uint64_t deadline_ms, bool watch_line) {
    platform::Console& con = platform::console();
    for (;;) {
        HostEvent e;
        if (con.key_waiting()) {
            e.kind = HostEvent::Key;
            e.key = con.read_key();
            return e;
        }
        const int b = term_rx_getc();
        if (b >= 0) {
            e.kind = HostEvent::Caller;
            e.byte = static_cast<uint8_t>(b);
            return e;
        }
        const uint64_t now = platform::millis();
        if (now >= deadline_ms || (watch_line && host_line_down())) return e;
        platform::idle_until(std::min(deadline_ms, now + kLookMs));
    }
}

void host_send_text(const char* text, int len) {
    if (len <= 0) return;
    // The line gets the bytes in one write; the screen, the line buffer and the capture take them
    // one by one, with the mouse pointer hidden meanwhile.
    com_write(reinterpret_cast<const uint8_t*>(text), len);
    platform::console().mouse_hide();
    for (int i = 0; i < len; ++i) {
        const auto c = static_cast<uint8_t>(text[i]);
        show(c);
        lb_addc(c);
        if (cap_is_on()) cap_putc(c);
    }
    platform::console().mouse_show();
}

void host_send(const std::string& text) { host_send_text(text.data(), static_cast<int>(text.size())); }

const std::string& host_input() { return hs().input; }

void host_leave_question() {
    dial_ask_hang_up("Leaving Host Mode");
    hs().on = false;
}

void host_prompt(int n) {
    // Indexed by prompt number. Entries 3 and 7 are null because their text is put together below
    // at each call.
    static const char* const kPrompts[] = {
        nullptr,
        "\r\nC)hat D)ownload G)oodbye H)elp L)ist M)ove U)pload\r\n"
        "Enter selection (C,D,G,H,L,M,U): ",
        "\r\nEnter Password: ",
        nullptr,  // the protocol menu's own count
        "\r\nFilename: ",
        "\r\nPress return to begin Ascii send, Esc to cancel:\r\n",
        "\r\nPlease enter file search  (Return for all)\r\n->",
        nullptr,  // the current path
        "\r\nAre you sure? (Y/N): ",
    };
    HostState& h = hs();
    if (n == 0) n = h.prompt;
    if (n < 1 || n > 8) return;
    // Kept so that host_prompt(0) can repeat it, as host_read_line does after a chat. A number out
    // of range leaves the old one in place.
    h.prompt = n;
    if (n == 3) {
        host_send("\r\nEnter Selection 1-" + std::to_string(host_protocol_count()) + " or Esc to cancel: ");
    } else if (n == 7) {
        host_send("\r\nCurrent path is: " + h.dir + "\r\n Change path to: ");
    } else {
        host_send(kPrompts[n]);
    }
}

int host_read_line(bool echo_crlf, bool masked) {
    HostState& h = hs();
    h.input.clear();
    h.input_masked = masked;
    const size_t limit = h.file_name_mode ? 12 : 80;
    // One deadline for the whole line: typing does not extend it.
    const uint64_t deadline = platform::millis() + kAnswerMs;
    for (;;) {
        if (!h.on) return 0;
        const HostEvent e = host_next_event(deadline);
        if (e.kind == HostEvent::None) {
            // None has two causes, and only the passed deadline is a time-out; after a dropped
            // line there is nobody left to tell.
            if (!host_line_down()) h.timed_out = true;
            return 0;
        }
        const bool caller = e.kind == HostEvent::Caller;
        uint8_t c = e.byte;
        if (!caller) {
            if (host_is_alt(e.key, 'm')) {
                host_leave_question();
                return 0;
            }
            if (host_is_alt(e.key, 't')) {
                chat_host();
                if (!h.on) return 0;
                // The prompt and what was typed so far are sent again, a password as asterisks,
                // and reading goes on with the input unchanged.
                host_prompt(0);
                host_send(masked ? std::string(h.input.size(), '*') : h.input);
                continue;
            }
            // Function and cursor keys carry no character to add.
            if (e.key.ch == 0) continue;
            c = e.key.ch;
        }
        // What was typed stays in h.input, so callers must go by the return value and not by the
        // text.
        if (c == kEsc) return 0;
        if (c == kCR) {
            if (echo_crlf) host_send("\r\n");
            return 1;
        }
        if (c == kBS || c == kDEL) {
            if (h.input.empty()) {
                // The signal goes to whoever pressed the key. The caller's bell is written
                // straight to the line, which keeps it off the screen and out of the line buffer
                // and the capture file.
                if (caller) {
                    const char bel = kBEL;
                    com_write(reinterpret_cast<const uint8_t*>(&bel), 1);
                } else {
                    beep();
                }
            } else {
                h.input.pop_back();
                // Back, blank, back: this rubs the character out even on a terminal whose
                // backspace only moves the cursor.
                host_send("\b \b");
            }
            continue;
        }
        if (c < 32 || c > 126) continue;  // line feed, NUL, the other controls, 8-bit bytes
        // A full line takes no more characters but still obeys backspace, Enter and Esc, which are
        // handled above.
        if (h.input.size() >= limit) {
            if (caller) {
                const char bel = kBEL;
                com_write(reinterpret_cast<const uint8_t*>(&bel), 1);
            } else {
                beep();
            }
            continue;
        }
        h.input.push_back(static_cast<char>(c));
        // The echo also reaches the line buffer and the capture file, so the asterisk keeps a
        // password out of those too.
        echo_char(masked ? '*' : static_cast<char>(c));
    }
}

namespace {

// The "--more--" wait: true to go on, false when Esc (or the operator's
// Alt-M) stopped the output or nobody answered.
bool more_wait() {
    HostState& h = hs();
    host_send("--more--");
    const uint64_t deadline = platform::millis() + kAnswerMs;
    for (;;) {
        if (!h.on) return false;
        const HostEvent e = host_next_event(deadline);
        if (e.kind == HostEvent::None) {
            if (!host_line_down()) h.timed_out = true;
            return false;
        }
        if (e.kind == HostEvent::Caller) {
            // When Enter arrives as CR LF, the LF left over from the last answer would otherwise
            // start the next page unasked.
            if (e.byte == kLF || e.byte == 0) continue;  // the rest of a line end
            if (e.byte == kEsc) return false;
        } else {
            if (host_is_alt(e.key, 'm')) {
                host_leave_question();
                return false;
            }
            // Any other key goes on, even one without a character.
            if (e.key.ch == kEsc) return false;
        }
        // Eight blanks cover "--more--" and the cursor goes back to the line's start, so the next
        // line takes its place.
        host_send("\r        \r");
        return true;
    }
}

}  // namespace

bool host_paged_output(const std::string& line, int mode) {
    HostState& h = hs();
    if (mode == 0) {
        h.page_lines = 0;
        return true;
    }
    if (mode == 2) {
        // More than 20 lines leave little room for what follows, so the reader gets a pause before
        // the next prompt.
        if (h.page_lines > 20) return more_wait();
        return true;
    }
    if (++h.page_lines > 23) {
        if (!more_wait()) return false;
        h.page_lines = 1;
    }
    host_send(line);
    return true;
}
