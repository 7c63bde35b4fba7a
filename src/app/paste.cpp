/*
 * Turns pasted text into the bytes the host is to get and feeds them to the live port through a
 * paced job held in the app context. line_paste converts the text, then starts a job or adds to
 * the one going out; paste_pass steps it and tells the caller when it needs its next turn. The
 * shared job pointer carries the state between calls: null means nothing is going out, so whoever
 * ends a paste must reset it.
 */
#include "app/paste.h"

#include <memory>

#include "app/context.h"
#include "app/line_ends.h"
#include "platform/clock.h"
#include "platform/cp437.h"
#include "platform/idle.h"
#include "settings/setup.h"
#include "term/host_charset.h"
#include "term/vt.h"
#include "ui/msg.h"

namespace {

std::unique_ptr<serial::PacedSend>& job() { return app::context().paste; }

// The UTF-8 character at s[i] (its length in *len); a byte that starts
// none stands for itself.
char32_t utf8_at(const std::string& s, size_t i, size_t* len) {
    const auto b = [&](size_t k) { return static_cast<uint8_t>(s[k]); };
    const uint8_t c = b(i);
    // The lead byte's high bits give the length: 0xE2 >> 4 is 14, so 3 bytes. A continuation byte
    // (0x80 to 0xBF) gives 0 and is taken alone, as is a sequence cut off by the end of the text.
    size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (n == 0 || i + n > s.size()) {
        *len = 1;
        return c;
    }
    // The lead byte's payload bits, then six from each byte after it: E2 82 AC gives 2, then 0x82,
    // then 0x20AC.
    char32_t u = n == 1 ? c : n == 2 ? (c & 0x1f) : n == 3 ? (c & 0x0f) : (c & 0x07);
    for (size_t k = 1; k < n; ++k) {
        if ((b(i + k) & 0xc0) != 0x80) {
            *len = 1;
            return c;
        }
        u = (u << 6) | (b(i + k) & 0x3f);
    }
    *len = n;
    return u;
}

}  // namespace

std::string paste_bytes(const std::string& pasted) {
    // A host that asked for bracketed paste (ESC [ ? 2004 h, xterm) gets the
    // text between its markers, with any end marker inside the text taken
    // out so that pasted text cannot end the paste early and be typed.
    const bool bracketed = is_vt1xx(live_emulation()) && vt_bracketed_paste();
    std::string text = pasted;
    if (bracketed) {
        static const std::string kEnd = "\x1b[201~";
        // Each search starts again from the front, since taking one marker out can join the pieces
        // around it into another.
        for (size_t at; (at = text.find(kEnd)) != std::string::npos;) text.erase(at, kEnd.size());
    }
    const HostCharset cs = host_charset_live();
    const std::string enter = enter_bytes();
    std::string out;
    for (size_t i = 0; i < text.size();) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            out += enter;
            // CR LF counts as one line end, so it is stepped over whole and gives one Enter; LF CR
            // gives two.
            i += c == '\r' && i + 1 < text.size() && text[i + 1] == '\n' ? 2 : 1;
            continue;
        }
        size_t len = 1;
        const char32_t u = utf8_at(text, i, &len);
        if (cs == HostCharset::Utf8 || u < 0x80) {
            out.append(text, i, len);  // the host reads the terminal's own bytes
        } else {
            // host_encode takes a CP437 code, so the character goes through that set first; one
            // with no place there is left out of the paste.
            const int pc = platform::unicode_to_cp437(u);
            if (pc > 0) {
                uint8_t enc[4];
                const int n = host_encode(cs, static_cast<uint8_t>(pc), enc);
                out.append(reinterpret_cast<const char*>(enc), static_cast<size_t>(n));
            }
        }
        i += len;
    }
    // When every character was left out there are no markers either, and line_paste sends nothing.
    if (bracketed && !out.empty()) out = "\x1b[200~" + out + "\x1b[201~";
    return out;
}

void line_paste(const std::string& text) {
    const std::string bytes = paste_bytes(text);
    if (bytes.empty()) return;
    // A job that has finished but not yet been reset is replaced below, not added to.
    if (job() && !job()->done()) {
        job()->append(bytes);
        return;
    }
    job() = std::make_unique<serial::PacedSend>(bytes, serial::port_pacing(live().com_port));
    if (job()->size() > 0 && serial::port_pacing(live().com_port).any()) status_message("Pasting");
    paste_pass();
}

uint64_t paste_pass() {
    auto& j = job();
    if (!j) return platform::kForever;
    // A positive result is the time of the next step; zero or less ends the job, and a negative
    // one is shown as stopped.
    const int64_t next = j->step(platform::millis());
    if (next > 0) return static_cast<uint64_t>(next);
    const bool paced = serial::port_pacing(live().com_port).any();
    // j refers to the context's own pointer, so this clears the job for paste_active and
    // line_paste too.
    j.reset();
    if (paced) status_message(next < 0 ? "Paste stopped" : "");
    return platform::kForever;
}

bool paste_active() { return job() && !job()->done(); }

// Dropping the job discards its unsent rest. With no job the status line is left as it is.
void paste_stop() {
    if (!job()) return;
    job().reset();
    status_message("Paste stopped");
}
