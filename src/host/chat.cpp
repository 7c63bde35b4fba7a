// Chat mode's split screen and the chats with a host-mode caller.
#include "host/chat.h"

#include "host/context.h"
#include "host/host.h"
#include "host/host_input.h"
#include "platform/bell.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "serial/com.h"
#include "settings/emulation.h"
#include "settings/setup.h"
#include "settings/views.h"
#include "term/chat_flag.h"
#include "term/linebuf.h"
#include "term/scr.h"
#include "term/term_screen.h"
#include "ui/attrs.h"
#include "ui/msg.h"
#include "ui/wn.h"

namespace {

namespace sc = platform::scan;

// The chat window is five rows high: the separator line and the four message rows. The terminal
// keeps the rows above it, 1 to kChatRow - 1.
constexpr int kChatRow = 20, kRows = 4, kCols = 80;
constexpr uint8_t kSeparator = 205, kTabShown = 26, kCrShown = 27;

ChatState& cs() { return host::context().chat; }

// The message laid out in display rows, and where the cursor falls.
void draw() {
    ChatState& c = cs();
    if (!c.win) return;
    const std::string& t = c.editor.text();
    std::vector<std::string> rows(1);
    int cur_row = 0, cur_col = 0;
    // The loop runs one step past the text so that a cursor standing at its end is found too.
    for (int i = 0; i <= static_cast<int>(t.size()); ++i) {
        if (i == c.editor.cursor()) {
            cur_row = static_cast<int>(rows.size()) - 1;
            cur_col = static_cast<int>(rows.back().size());
            // After a full row of 80 the cursor belongs at the start of the next one, which may
            // not exist yet; the loop below adds it.
            if (cur_col == kCols) {
                ++cur_row;
                cur_col = 0;
            }
        }
        if (i == static_cast<int>(t.size())) break;
        const char ch = t[static_cast<size_t>(i)];
        if (ch == '\n') {
            rows.emplace_back();
            continue;
        }
        if (rows.back().size() == kCols) rows.emplace_back();
        // Tabs and carriage returns are shown as one character each, so a column always stands for
        // one byte of the message.
        rows.back().push_back(ch == '\t' ? static_cast<char>(kTabShown) : ch == '\r' ? static_cast<char>(kCrShown) : ch);
    }
    while (cur_row >= static_cast<int>(rows.size())) rows.emplace_back();
    // The window shows the last four rows. With six rows the last index is 5, so first is 2 and
    // rows 2 to 5 are drawn.
    const int first = std::max(0, std::max(cur_row, static_cast<int>(rows.size()) - 1) - (kRows - 1));
    platform::console().mouse_hide();
    for (int r = 0; r < kRows; ++r) {
        const size_t i = static_cast<size_t>(first + r);
        std::string line = i < rows.size() ? rows[i] : "";
        // Padding to the full width wipes what an earlier, longer line left on the row.
        line.resize(kCols, ' ');
        for (int col = 0; col < kCols; ++col)
            wn_putca(c.win, 1 + r, col, static_cast<uint8_t>(line[static_cast<size_t>(col)]), attr_normal());
    }
    if (c.editor.insert()) {
        wn_putsa(c.win, 0, 76, "Ins", attr_hot());
    } else {
        for (int col = 76; col < 80; ++col) wn_putca(c.win, 0, col, kSeparator, attr_normal());
    }
    wn_locate(c.win, 1 + cur_row - first, cur_col);
    platform::console().mouse_show();
}

// Carries out what the editor asked for. Each sent byte goes to the serial port and also into the
// line buffer.
void effect(const ChatEditor::Effect& e) {
    if (e.beep) beep();
    for (char ch : e.send) {
        com_putc(static_cast<uint8_t>(ch));
        lb_addc(static_cast<uint8_t>(ch));
    }
}

void chat_on() {
    ChatState& c = cs();
    setup_block& l = live();
    // The setting is forced on for the chat, so the user's own value is kept here for chat_off to
    // restore.
    c.saved_crlf = l.cr_to_crlf != 0;
    l.cr_to_crlf = 1;
    set_chat_mode_active(true);
    c.editor.reset();
    // The terminal's text moves up five rows, its cursor with it.
    TermScreen& s = term_screen();
    const CursorPos at = s.cursor();
    // Line feeds on row 24 scroll the full screen, so this must come before the region is cut to
    // 19 rows. A cursor on row 12 ends on row 7, and one on row 3 is held at row 1.
    s.set_cursor(24, at.col);
    for (int i = 0; i < 5; ++i) s.putc(10);
    s.set_cursor(std::max(1, at.row - 5), at.col);
    s.set_region(1, kChatRow - 1);
    s.set_area(1, kChatRow - 1);
    // Noted before the popup opens, so that chat_off can make the same window active again.
    c.terminal = wn_active();
    c.win = wn_popup(kBorderless, kChatRow, 0, kCols, 5, attr_normal(), attr_normal());
    // Chat mode stays on even without a window; draw then returns at once.
    if (c.win) {
        for (int col = 0; col < kCols; ++col) wn_putca(c.win, 0, col, kSeparator, attr_normal());
        wn_scroll(c.win, true);
        wn_sync(c.win, true);
        wn_activate(c.win);
    }
    draw();
    if (c.changed) c.changed(true);
}

}  // namespace

// Undoes chat_on: the setting, the flag, the window and the terminal's full 24 rows. It does
// nothing when chat mode is off, so callers need not check. The scrolled text is not moved back.
void chat_off() {
    if (!chat_mode_active()) return;
    ChatState& c = cs();
    live().cr_to_crlf = c.saved_crlf ? 1 : 0;
    set_chat_mode_active(false);
    wn_close(c.win);
    c.win = nullptr;
    TermScreen& s = term_screen();
    s.set_region(1, 24);
    s.set_area(1, 24);
    if (c.terminal) wn_activate(c.terminal);
    c.terminal = nullptr;
    if (c.changed) c.changed(false);
}

void chat_set_changed_hook(void (*changed)(bool on)) { cs().changed = changed; }

// Leaving is tested first, so the refusal for VT emulations can only stop chat mode from starting.
void chat_toggle() {
    if (chat_mode_active()) {
        chat_off();
        return;
    }
    if (is_vt1xx(live_emulation())) {
        msg_error(kChatVtRefusal);
        return;
    }
    chat_on();
}

void chat_key(uint8_t ch) {
    if (!chat_mode_active()) return;
    const uint8_t shifts = platform::console().shift_flags();
    const bool shift = (shifts & (platform::kShiftLeft | platform::kShiftRight)) != 0;
    effect(cs().editor.key(ch, shift));
    draw();
}

// Returns 0 only when chat mode is off. While it is on, unknown keys also give 1 and are swallowed
// without a redraw.
int chat_special_key(uint8_t scan) {
    if (!chat_mode_active()) return 0;
    ChatEditor& e = cs().editor;
    switch (scan) {
        case sc::Left: effect(e.left()); break;
        case sc::Right: effect(e.right()); break;
        case sc::Del: effect(e.del()); break;
        case sc::Ins: e.toggle_insert(); break;
        default: return 1;
    }
    draw();
    return 1;
}

void chat_host() {
    host_send("\r\nChat initiated.\r\nPress Esc to terminate.\r\n");
    TermScreen& s = term_screen();
    // Read before chat mode starts, because starting it moves the cursor.
    const CursorPos at = s.cursor();
    // The toggle can refuse under a VT emulation. The loop is then skipped, and so is the
    // farewell.
    if (!chat_mode_active()) chat_toggle();
    for (bool going = chat_mode_active(); going;) {
        const HostEvent e = host_next_event(platform::kForever);
        if (e.kind == HostEvent::None) break;  // the caller's line dropped
        if (e.kind == HostEvent::Key) {
            const platform::Key k = e.key;
            if (k.ch == 27 || host_is_alt(k, 't')) break;
            if (host_is_alt(k, 'm')) {
                host_leave_question();
                break;
            }
            // A zero character marks an extended key, known by its scan code.
            if (k.ch) {
                chat_key(k.ch);
            } else {
                chat_special_key(k.scan);
            }
            continue;
        }
        // The caller's Enter goes out as a full line break and a line feed is dropped, so a caller
        // who sends both gets one new line. Esc ends the chat.
        switch (e.byte) {
            case 13: host_send("\r\n"); break;
            case 10: case 0: break;
            case 27: going = false; break;
            default: host_send_text(reinterpret_cast<const char*>(&e.byte), 1);
        }
    }
    if (chat_mode_active()) {
        chat_off();
        // Done after chat_off, which has given the terminal its rows up to 24 again.
        s.set_cursor(std::min(at.row, 24), at.col);
        host_send("\r\n\r\nLeaving Chat mode.\r\n");
    }
}

void chat_page_operator() {
    host_send("\r\nPaging operator...\r\n");
    for (int i = 0; i < 10; ++i) {
        alert_chirps();
        // The deadline is fixed once per round, so bytes typed by the caller do not make the round
        // longer. Ten rounds of 550 ms wait about 5.5 seconds, plus the chirps.
        const uint64_t until = platform::millis() + 550;  // 10 ticks
        for (;;) {
            const HostEvent e = host_next_event(until);
            // No event means either that the round is over or that the line dropped; only the
            // second ends the paging.
            if (e.kind == HostEvent::None) {
                if (host_line_down()) return;
                break;
            }
            if (e.kind == HostEvent::Key) {
                if (host_is_alt(e.key, 'm')) {
                    host_leave_question();
                    return;
                }
                // Any operator key but Alt-M answers the page. The key itself is used up and does
                // not reach the message.
                chat_host();
                return;
            }
            if (e.byte == 27) return;
        }
    }
}
