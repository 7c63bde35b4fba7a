#include "app/main_loop.h"

#include <algorithm>
#include <string_view>

#include "app/automation.h"
#include "app/line_ends.h"
#include "app/line_keys.h"
#include "app/paste.h"
#include "settings/conf.h"
#include "app/line_watch.h"
#include "app/main_state.h"
#include "settings/emulation.h"
#include "app/startup.h"
#include "app/zmodem_start.h"
#include "platform/signals.h"
#include "settings/setup.h"
#include "settings/views.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/idle.h"
#include "platform/keys.h"
#include "host/chat.h"
#include "script/script.h"
#include "serial/com.h"
#include "term/char_width.h"
#include "term/capture.h"
#include "term/chat_flag.h"
#include "term/context.h"
#include "term/line_times.h"
#include "term/linebuf.h"
#include "term/ansi.h"
#include "term/host_charset.h"
#include "term/scr.h"
#include "term/term_io.h"
#include "term/vt.h"
#include "ui/menu.h"


namespace {

// TTY tab columns (0-based).
constexpr int kTtyTabs[] = {0, 8, 16, 24, 32, 40, 48, 56, 64, 72};

constexpr uint8_t kCR = 13, kLF = 10, kBS = 8, kTAB = 9, kDEL = 127;

// The longest receive pass: a frame, looked at every few steps of it.
constexpr uint64_t kPassMs = platform::kStreamFrameFirstMs;
constexpr unsigned kStepsPerLook = 32;

// Sends a typed character (in the host's character set) and echoes it
// locally when asked to.
void send_typed(uint8_t c) {
    const setup_block& l = live();
    uint8_t out[4];
    const int n = host_encode(host_charset_live(), c, out);
    for (int i = 0; i < n; ++i) com_putc(out[i]);
    bool crlf_out = c == kCR && ((is_vt1xx(live_emulation()) && vt_newline_mode()) || l.cr_to_crlf);
    if (crlf_out) com_putc(kLF);
    if (l.local_echo) {
        scr_putc(c);
        lb_addc(c);
        if (c == kCR && l.cr_to_crlf) {
            scr_putc(kLF);
            lb_addc(kLF);
        }
    }
}

void extended_key(uint8_t scan) {
    MenuLatch& m = menu_latch();
    int title = menu_title_for_scan(scan);
    if (title >= 0) {
        menu_run(title, MenuOpen::ByAlt);
        m.alt_latch = false;
        m.menu_requested = false;
        return;
    }
    if (menu_hotkey(scan)) return;
    if (scan == platform::alt_letter_scan('r')) {
        line_reconnect();
        return;
    }
    if (line_key(scan)) return;
    if (scan == platform::scan::Paste) {
        const std::string text = platform::console().take_paste();
        if (!line_refuses_typing()) line_paste(text);
        return;
    }
    // F1..F10 are the macro keys in every emulation (the VT keys own none).
    if (macro_key(scan)) return;
    // Chat mode takes the other extended keys (its cursor and edit keys).
    if (chat_special_key(scan)) return;
    if (vt_keys_active(live_emulation())) {
        if (!line_refuses_typing()) vt_key(scan);
    } else if (scan == platform::scan::Del && !line_refuses_typing()) {
        // Del is DEL in every emulation, as it is in VT100 and VT102.
        com_putc(kDEL);
    }
}

bool keyboard_pass() {
    platform::Console& con = platform::console();
    if (!con.key_waiting()) return false;
    platform::Key k = con.read_key();
    if (k.ch == 0) {
        extended_key(k.scan);
        return true;
    }
    // Chat mode composes the typed characters into its message.
    if (chat_mode_active()) {
        chat_key(k.ch);
        return true;
    }
    // The keypad of the PC keyboard plays the DEC keypad in VT100 and VT102.
    if (uint8_t vt = platform::keypad_vt_scan(k); vt && vt_keys_active(live_emulation())) {
        if (!line_refuses_typing()) vt_key(vt);
        return true;
    }
    if (k == platform::Key{27, platform::scan::Esc} && paste_active()) {
        paste_stop();
        return true;
    }
    if (line_refuses_typing()) return true;
    // Enter sends what COMn.enter says; its default (CR) goes the typed way.
    const bool enter = k.ch == kCR && (k.scan == platform::scan::Enter || k.scan == platform::scan::KeypadEnter);
    if (enter && conf_port_enter(live().com_port) != EnterSends::Cr) {
        const std::string bytes = enter_bytes();
        com_write(reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<int>(bytes.size()));
        if (live().local_echo)
            for (char c : bytes) {
                scr_putc(static_cast<uint8_t>(c));
                lb_addc(static_cast<uint8_t>(c));
            }
        return true;
    }
    con.mouse_hide();
    if (k.ch == kBS && k.scan == platform::scan::Backspace && backspace_sends_del()) {
        // Sent as DEL, echoed as the BS it is.
        com_putc(kDEL);
        if (live().local_echo) {
            scr_putc(kBS);
            lb_addc(kBS);
        }
    } else {
        send_typed(k.ch);
    }
    con.mouse_show();
    return true;
}

// While the terminal is too small to show the screen the user types blind:
// keys go nowhere (not to the host, not to menus the user cannot see),
// except Alt-Q, which quits as it always does.
bool small_terminal_keys() {
    platform::Console& con = platform::console();
    if (!con.key_waiting()) return false;
    platform::Key k = con.read_key();
    if (k.ch == 0 && k.scan == platform::alt_letter_scan('q')) menu_hotkey(k.scan);
    return true;
}

// A single press of the left button on a menu title opens the bar there.
// True when the button was pressed or released since the last look.
bool mouse_pass() {
    platform::Console& con = platform::console();
    if (!con.mouse().present) return false;
    if (vt_mouse_pass()) return true;  // the host asked for the mouse
    int x, y;
    const int releases = con.mouse_releases(&x, &y);
    const int presses = con.mouse_presses(&x, &y);
    if (presses != 1 || y / 8 != 0) return presses + releases > 0;
    int title = menu_title_at(x / 8);
    if (title < 0) return true;
    menu_latch().menu_title = title;
    menu_latch().mouse_menu = true;
    return true;
}

void alt_pass() {
    MenuLatch& m = menu_latch();
    bool alt_down = (platform::console().shift_flags() & platform::kAlt) != 0;
    if (!m.alt_latch) {
        if (alt_down) m.alt_latch = true;
        return;
    }
    if (alt_down) return;
    if (m.alt_consumed) {
        m.alt_consumed = false;
    } else {
        m.menu_requested = true;
        m.menu_title = 1;
    }
    m.alt_latch = false;
}

}  // namespace

void tty_receive(TermScreen& screen, uint8_t b) {
    switch (b) {
        case kTAB: {
            const CursorPos p = screen.cursor();
            int to = 79;
            for (int t : kTtyTabs) {
                if (t >= p.col + 1) {
                    to = t;
                    break;
                }
            }
            screen.set_cursor(p.row, to);
            return;
        }
        case kBS:
            screen.putc(kBS);
            if (live().destructive_bs) {
                screen.putc(' ');
                screen.putc(kBS);
            }
            return;
        default:
            screen.putc(b);
    }
}

namespace {

// One unit of received text: a byte as received, or a cell the host's
// character set decoded (which never means a control or a sequence).
// raw: the host's own bytes of a decoded character, kept in a capture
// ("" for a byte as received, or a cell to write through the table).
// width: the columns the host counts for a decoded character (Xterm).
void receive_unit(term::Context& terminal, Emulation emulation, HostUnit u, std::string_view raw = {},
                  int width = 1) {
    TermScreen& screen = terminal.term_screen;
    const uint8_t b = u.value;
    if (b == kBS && !u.cell && screen.cursor().col == 0) return;
    // A TAB is kept as the blanks it moved over, so the line buffer and the
    // capture hold what the screen shows.
    const bool tab = b == kTAB && !u.cell;
    const CursorPos before = screen.cursor();
    // A string the host sent (a title) is not text the line buffer keeps.
    if (!tab && width != 0 && !(is_vt(emulation) && terminal.vt.in_string())) lb_addc(b);
    bool text;
    switch (emulation) {
        case Emulation::Ansi:
            text = term_is_text(terminal.ansi.put(b));
            break;
        case Emulation::Vt100:
        case Emulation::Vt52:
        case Emulation::Vt102:
            text = term_is_text(u.cell ? terminal.vt.put_cell(b) : terminal.vt.put(b));
            break;
        case Emulation::Xterm:
            text = term_is_text(u.cell ? terminal.vt.put_cell(b, width) : terminal.vt.put(b));
            break;
        default:  // TTY, FAX and anything unknown
            tty_receive(screen, b);
            text = true;
    }
    if (tab) {
        const CursorPos after = screen.cursor();
        for (int col = before.col; after.row == before.row && col < after.col; ++col) {
            lb_addc(' ');
            if (cap_is_on()) cap_putc(' ');
        }
        return;
    }
    if (text && cap_is_on()) {
        if (raw.empty()) cap_putc(b);
        else cap_put_raw(raw);
    }
}

void receive_byte(term::Context& terminal, Emulation emulation, HostCharset charset, uint8_t b);

// One received byte through the line-end map (COMn.rx_lf, COMn.rx_cr): an
// LF alone is shown as CR LF, a CR alone as CR LF (an LF right after it
// is then its own and not shown again).
void receive_mapped(term::Context& terminal, Emulation emulation, HostCharset charset, uint8_t b,
                    RxLineEnds& ends) {
    if (b == kLF) {
        if (ends.swallow_lf) {
            ends.swallow_lf = false;
        } else {
            if (ends.lf_crlf && ends.prev != kCR) receive_byte(terminal, emulation, charset, kCR);
            receive_byte(terminal, emulation, charset, kLF);
        }
    } else if (b == kCR && ends.cr_crlf) {
        receive_byte(terminal, emulation, charset, kCR);
        receive_byte(terminal, emulation, charset, kLF);
        ends.swallow_lf = true;
    } else {
        ends.swallow_lf = false;
        receive_byte(terminal, emulation, charset, b);
    }
    ends.prev = b;
}

// One received byte, through the host's character set.
void receive_byte(term::Context& terminal, Emulation emulation, HostCharset charset, uint8_t b) {
    terminal.last_rx = b;
    if (charset == HostCharset::Cp437) {
        receive_unit(terminal, emulation, {b, false});
        return;
    }
    const Decoded d = host_decode(terminal.decoder, charset, b);
    // A UTF-8 host's character is captured as its own bytes (the last unit
    // is the one the decoder's raw bytes stand for).
    for (int i = 0; i < d.count; ++i) {
        const bool own = charset == HostCharset::Utf8 && d.unit[i].cell && i == d.count - 1;
        const char32_t c = own ? terminal.decoder.completed() : 0;
        const int width = c != 0 && emulation == Emulation::Xterm ? char_width(c) : 1;
        receive_unit(terminal, emulation, d.unit[i], own ? terminal.decoder.raw() : std::string_view{}, width);
    }
}

// The leading bytes of p[0..n) that the emulation shows as plain text
// (with high_bytes false, only bytes below 0x80), shown, stored in the line
// buffer and captured as the byte-wise pass would; 0 when the first byte
// needs that pass.
int receive_text_run(term::Context& terminal, Emulation emulation, const uint8_t* p, int n,
                     bool high_bytes) {
    int run;
    switch (emulation) {
        case Emulation::Ansi:
            run = terminal.ansi.text_run(p, n, high_bytes);
            break;
        case Emulation::Vt100:
        case Emulation::Vt52:
        case Emulation::Vt102:
        case Emulation::Xterm:
            run = terminal.vt.text_run(p, n, high_bytes);
            break;
        default:  // TTY and FAX show every byte from 14 up (CAN, Zmodem's ZDLE, by itself)
            run = 0;
            while (run < n && p[run] >= 14 && p[run] != 0x18 && (high_bytes || p[run] < 0x80)) ++run;
            if (run > 0) terminal.term_screen.put_run(p, run);
    }
    if (run == 0) return 0;
    lb_add_text(p, run);
    if (cap_is_on())
        for (int i = 0; i < run; ++i) cap_putc(p[i]);
    return run;
}

}  // namespace

bool main_receive_pass() {
    if (term_rx_waiting() <= 0) return false;
    platform::Console& con = platform::console();
    con.mouse_hide();
    // The context's objects, taken once for the pass rather than per byte.
    term::Context& terminal = term::context();
    const Emulation emulation = live_emulation();  // nothing in the pass changes it
    const HostCharset charset = host_charset_live();
    RxLineEnds& ends = rx_line_ends();
    // The lines the pass begins are stamped with its time (one clock read
    // a pass; the bytes came within the frame before it).
    line_times().pass_begin();
    // A pass that ended only when the ring is empty would never end while
    // the line brings bytes faster than they are taken (a flood of
    // queries, each answered): it ends after a frame's work, the clock
    // looked at every few steps, and the keyboard, the mouse and the screen
    // get their turn.
    const uint64_t until = platform::millis() + kPassMs;
    unsigned steps = 0;
    bool cut = false;
    // The ring is read a block at a time; an interpreter that needs the rest
    // of a sequence takes it from the same block.
    int next;
    for (;;) {
        // A step is a run, a byte or a sequence (at most kMaxSequenceBytes).
        if (++steps % kStepsPerLook == 0 && platform::millis() >= until) {
            cut = term_rx_waiting() > 0;
            break;
        }
        // Plain text goes by runs; the other bytes (and the rest of the
        // sequences they start) one by one. Outside CP437 a run holds only
        // bytes below 0x80 between whole characters, which decode to
        // themselves.
        if (charset == HostCharset::Cp437 || !terminal.decoder.inside()) {
            const RxSpan span = term_rx_span();
            if (span.n == 0) break;
            const int run =
                receive_text_run(terminal, emulation, span.p, span.n, charset == HostCharset::Cp437);
            if (run > 0) {
                terminal.last_rx = span.p[run - 1];
                ends.prev = span.p[run - 1];
                ends.swallow_lf = false;
                term_rx_take(run);
                continue;
            }
        }
        if ((next = term_rx_getc()) < 0) break;
        // A host's Zmodem start, looked for at its ZDLE only.
        if (next == 0x18 && zmodem_start_seen(terminal.last_rx)) break;
        if (ends.any()) receive_mapped(terminal, emulation, charset, static_cast<uint8_t>(next), ends);
        else receive_byte(terminal, emulation, charset, static_cast<uint8_t>(next));
    }
    line_times().pass_end();
    // When the last byte was taken: once a pass (a frame at most), not a
    // clock read per byte.
    terminal.last_rx_ms = platform::millis();
    con.mouse_show();
    return cut;
}

void main_receive_byte(uint8_t b) {
    receive_byte(term::context(), live_emulation(), host_charset_live(), b);
    term::context().last_rx_ms = platform::millis();
}

// The interpreters read the rest of a sequence from the program's byte
// source: for these bytes it is the bytes themselves first (then the line,
// for a sequence they end inside).
void main_receive_bytes(const uint8_t* p, size_t n) {
    if (n == 0) return;
    term::Context& terminal = term::context();
    const Emulation emulation = live_emulation();
    const HostCharset charset = host_charset_live();
    RxLineEnds& ends = rx_line_ends();
    TermIo& io = term_program_io();
    const TermIo saved = io;
    size_t pos = 0;
    io.waiting = [&] { return RxSpan{p + pos, static_cast<int>(std::min<size_t>(n - pos, 1 << 20))}; };
    io.take = [&](int k) { pos = std::min(n, pos + static_cast<size_t>(k > 0 ? k : 0)); };
    io.next_byte = [&] { return pos < n ? p[pos++] & 0x7F : saved.next_byte(); };
    platform::console().mouse_hide();
    line_times().pass_begin();
    while (pos < n) {
        if (charset == HostCharset::Cp437 || !terminal.decoder.inside()) {
            const int run = receive_text_run(terminal, emulation, p + pos, static_cast<int>(std::min<size_t>(n - pos, 1 << 20)),
                                             charset == HostCharset::Cp437);
            if (run > 0) {
                terminal.last_rx = p[pos + static_cast<size_t>(run) - 1];
                ends.prev = terminal.last_rx;
                ends.swallow_lf = false;
                pos += static_cast<size_t>(run);
                continue;
            }
        }
        const uint8_t b = p[pos++];
        receive_mapped(terminal, emulation, charset, b, ends);
    }
    line_times().pass_end();
    io = saved;
    platform::console().mouse_show();
    terminal.last_rx_ms = platform::millis();
}

namespace {

// One pass; *input is set when it took a key or a mouse button.
bool pass(bool* input) {
    // A termination signal a file transfer held: the transfer has ended.
    if (const int sig = platform::held_end_signal()) shutdown_on_signal(sig);
    MenuLatch& m = menu_latch();
    line_watch_pass();
    line_keys_pass();
    paste_pass();
    // Terminal replies the transmitter could not take yet.
    com_drain_replies();
    automation_pass();  // what mirror clients wrote
    if (mouse_pass()) *input = true;
    alt_pass();
    const bool small = platform::console().too_small();
    if (small) m.mouse_menu = m.menu_requested = false;
    if (m.mouse_menu || m.menu_requested) {
        menu_run(m.menu_title, m.mouse_menu ? MenuOpen::Mouse : MenuOpen::Bar);
        m.menu_requested = false;
        m.mouse_menu = false;
    }
    // Keys typed after a lone Alt wait until its release has opened the bar.
    bool busy = small                                    ? small_terminal_keys()
                : platform::console().alt_release_pending() ? true
                                                            : keyboard_pass();
    if (busy) *input = true;
    if (term_rx_waiting() > 0) {
        // A pass cut at its frame's end shows what it drew (the loop goes
        // on without waiting, and only a wait presents the screen). Within a
        // stream (a wait for the rest of a sequence in the pass may have
        // used up its time) the wait keeps the stream's frame, so the waits
        // after it stay batched and the line's reader parked.
        if (main_receive_pass()) platform::idle_until_batched(platform::millis(), platform::last_stream_batch_ms());
        zmodem_start_pass();
        busy = true;
    }
    // Alt seen down: the next pass must look again to see it released.
    return busy || m.alt_latch;
}

}  // namespace

bool main_pass() {
    bool input = false;
    return pass(&input);
}

// Between passes the loop waits. After passes that took received bytes the
// wait is the terminal's batched one: a stream is taken up once a frame
// (next_stream_frame_ms: 16 ms at first, growing while it flows), and the
// line's reader is parked meanwhile, so the process wakes once a frame. The
// frame never lasts longer than three quarters of the line's hold bound
// (stream_batch_ms), so at the line's speed the device holds well under
// 2 KiB when it is read. A wait after which nothing came (a quiet frame) is
// not batched: the first bytes after it wake the loop at once. Nor is the
// wait after one that ended because the line went quiet (stream_quiet.h):
// the stream's last bytes are shown within a frame, and it has paused.
// frame_ms is the frame the last wait used, 0 when it was not batched: the
// bytes that end a wait that was not (the echo of a key, a dial's result)
// start a stream at its first frame.
void main_loop() {
    uint64_t frame_ms = 0;
    for (;;) {
        bool received = false, input = false;
        for (;;) {
            if (term_rx_waiting() > 0) received = true;
            if (!pass(&input)) break;
        }
        frame_ms = platform::stream_frame_after(frame_ms, received, input, platform::last_wait_went_quiet());
        // A paste going out paced wakes the loop for its next step.
        platform::idle_until_batched(paste_pass(),
                                     frame_ms > 0 ? platform::stream_batch_ms(frame_ms, com_receive_hold_ms()) : 0);
    }
}
