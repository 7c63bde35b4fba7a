/*
 * Dumps received bytes in hex over the terminal and turns typed hex text into bytes for the line.
 * While the view is open, each turn of its loop moves waiting bytes from the receive path into a
 * private string, draws from the shared receive record, then handles one key or sleeps. Scrolling
 * therefore reads the record, while the string only waits for the terminal. On closing, the window
 * goes first and the string is then run through the terminal's receive code.
 */
#include "app/hex_view.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "app/main_loop.h"
#include "platform/console.h"
#include "platform/idle.h"
#include "platform/keys.h"
#include "serial/com.h"
#include "term/host_charset.h"
#include "term/rx_record.h"
#include "term/term_io.h"
#include "ui/attrs.h"
#include "ui/dlg.h"
#include "ui/dlg_runner.h"
#include "ui/msg.h"
#include "ui/wn.h"

namespace {

namespace sc = platform::scan;

constexpr int kRows = 22;  // inside the window on rows 1..24
constexpr size_t kPerRow = 16;
// What the view holds for the terminal while it is open; past it the
// line's own flow control (or its ring) holds the rest.
constexpr size_t kHeldMax = 64u << 20;

// Takes what the receive path has for the terminal into held (recorded
// on the way).
void take_received(std::string& held);

}  // namespace

void hex_view_take(std::string& held) { take_received(held); }

namespace {

void take_received(std::string& held) {
    // The size is tested before each span, so held can pass kHeldMax by part of one span.
    while (held.size() < kHeldMax) {
        const RxSpan s = term_rx_span();
        if (s.n == 0) return;
        // Copied before the take: the span is only a view of bytes the receive path still owns.
        held.append(reinterpret_cast<const char*>(s.p), static_cast<size_t>(s.n));
        term_rx_take(s.n);
    }
}

// The first row's offset when following: the last rows end at the newest byte.
uint64_t follow_top(const RxRecord& r) {
    // With 1000 bytes received and all kept, last_row is 62, rows_held 63 and rows 22; end_row is
    // 63, so the top is (63 - 22) * 16 = 656 and the bottom row starts at 992 with 8 bytes. rows
    // never exceeds end_row, so the unsigned subtraction cannot wrap, even with nothing received.
    const uint64_t last_row = r.total() / kPerRow;
    const uint64_t rows_held = (r.total() - r.first() + kPerRow - 1) / kPerRow;
    const uint64_t rows = std::min<uint64_t>(rows_held, kRows);
    const uint64_t end_row = r.total() % kPerRow == 0 ? last_row : last_row + 1;
    return (end_row - rows) * kPerRow;
}

void draw(wn_window* w, const RxRecord& r, uint64_t top) {
    uint8_t buf[kPerRow];
    for (int row = 0; row < kRows; ++row) {
        const uint64_t at = top + static_cast<uint64_t>(row) * kPerRow;
        // A row that starts before the oldest byte kept is drawn blank.
        const size_t n = at >= r.first() ? r.copy(at, buf, kPerRow) : 0;
        std::string text = n > 0 ? hex_row(at, buf, n) : std::string();
        // Padded to the window's width, so a short or blank row wipes what the last draw left
        // there.
        text.resize(78, ' ');
        wn_putsa(w, row, 0, text.c_str(), attr_normal());
    }
}

}  // namespace

void hex_view_draw(wn_window* w) { draw(w, rx_record(), follow_top(rx_record())); }

// Drawn at every wake while the view is open: by hand, not by printf.
std::string hex_row(uint64_t offset, const uint8_t* bytes, size_t n) {
    static constexpr char kHex[] = "0123456789abcdef";
    n = std::min(n, kPerRow);
    // Eight offset digits, two blanks, 16 cells of three columns with one extra blank after the
    // eighth, then the characters from column 60, which stay there on a short row too.
    std::string t(10 + kPerRow * 3 + 2 + n, ' ');
    // Digits are filled in from the right, so only the low 32 bits of the offset show: 0x1a0 gives
    // 000001a0.
    for (int i = 7; i >= 0; --i, offset >>= 4) t[static_cast<size_t>(i)] = kHex[offset & 15];
    size_t at = 10;
    for (size_t i = 0; i < n; ++i, at += 3) {
        t[at] = kHex[bytes[i] >> 4];
        t[at + 1] = kHex[bytes[i] & 15];
        if (i == 7) ++at;
    }
    at = 10 + kPerRow * 3 + 2;
    for (size_t i = 0; i < n; ++i) t[at + i] = bytes[i] >= 32 && bytes[i] < 127 ? static_cast<char>(bytes[i]) : '.';
    return t;
}

void hex_view() {
    wn_window* w = wn_popup(1, 1, 0, 78, kRows, attr_normal(), attr_normal());
    // Nothing has been taken yet, so the waiting bytes still reach the terminal the usual way.
    if (!w) return;
    wn_titlea(w, " Received bytes: Esc closes, PgUp/PgDn look back ", attr_hot());
    const RxRecord& r = rx_record();
    std::string held;
    bool follow = true;
    uint64_t top = 0;
    platform::Console& con = platform::console();
    for (;;) {
        const size_t before = held.size();
        take_received(held);
        if (follow) top = follow_top(r);
        // The record drops old bytes while the user looks back, so top is raised to the row of the
        // oldest one: first() at 1000 gives 992.
        top = std::max(top, r.first() / kPerRow * kPerRow);
        draw(w, r, top);
        if (!con.key_waiting()) {
            // While bytes stream in, the view is drawn once a frame, not at
            // every run the line delivers; a key ends the wait at once.
            platform::idle_until_batched(platform::kForever, held.size() > before ? platform::kStreamFrameFirstMs : 0);
            continue;
        }
        const platform::Key k = con.read_key();
        // Both character and scan code must match, so a 27 that comes with another scan code is
        // sent to the host.
        if (k == platform::Key{27, sc::Esc} || k == platform::Key{0, sc::ShiftF1 + 4}) break;
        // One row less than the window, so a row of the old page stays in sight.
        const uint64_t page = kPerRow * (kRows - 1);
        const uint64_t bottom = follow_top(r);
        if (k.ch == 0 && (k.scan == sc::Up || k.scan == sc::PgUp || k.scan == sc::Home)) {
            // Home steps back by top itself, to 0; the clamp on the next turn lifts that to the
            // oldest row kept.
            const uint64_t step = k.scan == sc::Up ? kPerRow : k.scan == sc::PgUp ? page : top;
            top -= std::min(top, step);
            follow = false;
        } else if (k.ch == 0 && (k.scan == sc::Down || k.scan == sc::PgDn)) {
            top += k.scan == sc::Down ? kPerRow : page;
            // Reaching or passing the newest rows resumes following, and the next turn then sets
            // top exactly.
            follow = top >= bottom;
        } else if (k.ch == 0 && k.scan == sc::End) {
            follow = true;
        } else if (k.ch != 0) {
            // Goes straight to the line in the host's character set, with no local echo and no
            // Enter mapping.
            uint8_t out[4];
            const int n = host_encode(host_charset_live(), k.ch, out);
            com_write(out, n);
        }
    }
    // Closed before the held bytes are replayed, since they draw on the terminal underneath.
    wn_close(w);
    // What came meanwhile goes to the terminal as it would have.
    main_receive_bytes(reinterpret_cast<const uint8_t*>(held.data()), held.size());
}

// Bytes gather in a local string, so *bytes is untouched on failure. Either pointer may be null,
// and blank text succeeds with no bytes.
bool parse_hex_send(std::string_view text, std::string* bytes, std::string* error) {
    std::string out;
    int index = 0;
    size_t i = 0;
    auto hex = [](char c) {
        return std::isxdigit(static_cast<unsigned char>(c)) ? (std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : (std::tolower(c) - 'a' + 10)) : -1;
    };
    while (i < text.size()) {
        if (text[i] == ' ' || text[i] == '\t') {
            ++i;
            continue;
        }
        size_t end = i;
        while (end < text.size() && text[end] != ' ' && text[end] != '\t') ++end;
        const std::string_view tok = text.substr(i, end - i);
        ++index;
        bool ok = true;
        size_t k = 0;
        // Skipped only at a token's start and when something follows, so a bare 0x fails as a bad
        // pair.
        if (tok.size() > 2 && tok[0] == '0' && (tok[1] == 'x' || tok[1] == 'X')) k = 2;
        while (ok && k < tok.size()) {
            if (tok[k] == '\\') {
                if (k + 1 >= tok.size()) {
                    ok = false;
                    break;
                }
                const char e = tok[k + 1];
                // Pairs of escape letter and byte. One of the bytes is NUL, so the loop counts to
                // 14 instead of looking for a terminator; the literal is split so that the 0 is
                // not read as part of the hex escape before it.
                const char* simple = "r\rn\nt\te\x1b" "0\0\\\\s ";
                bool found = false;
                for (int s = 0; s < 14; s += 2)
                    if (simple[s] == e) {
                        out.push_back(simple[s + 1]);
                        found = true;
                    }
                if (found) {
                    k += 2;
                } else if (e == 'x' && k + 3 < tok.size() + 0 && hex(tok[k + 2]) >= 0 && hex(tok[k + 3]) >= 0) {
                    out.push_back(static_cast<char>(hex(tok[k + 2]) * 16 + hex(tok[k + 3])));
                    k += 4;
                } else {
                    ok = false;
                }
            } else if (k + 1 < tok.size() && hex(tok[k]) >= 0 && hex(tok[k + 1]) >= 0) {
                out.push_back(static_cast<char>(hex(tok[k]) * 16 + hex(tok[k + 1])));
                k += 2;
            } else {
                ok = false;
            }
        }
        if (!ok) {
            if (error) *error = "token " + std::to_string(index) + ", \"" + std::string(tok) + "\": not hex or an escape";
            return false;
        }
        i = end;
    }
    if (bytes) *bytes = out;
    if (error) error->clear();
    return true;
}

void hex_send_dialog() {
    dlg_dialog* d = dlg_create(true, true);
    const int edit = dlg_add_edit(d, 1, 8, "", 200, 50);
    const int send = dlg_add_button(d, 5, 16, " Send ", 1, 'S', true);
    dlg_add_button(d, 5, 28, " Cancel ", 1, 'C', false);
    d->row = 8;
    d->col = 10;
    DlgSpec s;
    s.width = 60;
    s.height = 7;
    s.title = " Hex Send ";
    s.draw = [](wn_window* w) {
        wn_putsa(w, 1, 1, "Bytes:", attr_normal());
        wn_putsa(w, 2, 1, "hex (0d 0a, 0x1b) and \\r \\n \\t \\e \\0 \\\\ \\s \\xHH", attr_normal());
    };
    s.otherwise = [&](wn_window* w, int result) {
        // A result from the edit field counts as Send; any other closes without sending.
        if (result != send && result != edit) return DlgNext::Close;
        std::string bytes, error;
        if (!parse_hex_send(dlg_edit_text(d, edit), &bytes, &error)) {
            std::string shown = error;
            // Padding wipes a longer earlier message, and the cut keeps a long token inside the
            // window.
            shown.resize(58, ' ');
            wn_putsa(w, 3, 1, shown.c_str(), attr_hot());
            return DlgNext::Stay;
        }
        com_write(reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<int>(bytes.size()));
        return DlgNext::Close;
    };
    dlg_run_dialog(d, s);
    // Freed only after the run, because the handler reads the edit text through d.
    dlg_free(d);
}
