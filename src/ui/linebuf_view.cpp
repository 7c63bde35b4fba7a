// The Line Buffer viewer: the 200 lines in a borderless window over terminal
// rows 1..19, with a polled button bar below. T shows or hides a column
// with the time each line arrived.
#include "ui/linebuf_view.h"

#include <string>

#include "platform/console.h"
#include "platform/idle.h"
#include "platform/keys.h"
#include "term/line_times.h"
#include "term/linebuf.h"
#include "term/scr.h"
#include "ui/attrs.h"
#include "ui/context.h"
#include "ui/dlg.h"
#include "ui/help.h"
#include "ui/wn.h"

// The buffer line shown in the top row of the view. step() keeps it between 0 and kLbTopMax.
int& lb_top() { return ui::context().lb_top; }

namespace {

namespace sc = platform::scan;

// The values serve both as control numbers, in the order lb_view adds the buttons, and as actions
// for step(). kHome to kEnd must stay first and together, because lb_view accepts a result up to
// kEnd as a move.
enum Button { kHome, kPageUp, kLineUp, kLineDown, kPageDown, kEnd, kCancel, kHelp };

// Auto-repeat of a held arrow button.
constexpr uint64_t kRepeatMs = 110;

void draw(wn_window* text) {
    platform::Console& con = platform::console();
    con.mouse_hide();
    wn_clr(text);
    const bool times = ui::context().lb_times;
    for (int r = 0; r < kLbViewRows; ++r) {
        int n = 0;
        const char* line = lb_line_text(lb_top() + r, &n);
        if (!times) {
            wn_puts(text, r, 0, line);
            continue;
        }
        // The time column, and as much of the line as fits beside it.
        const std::string t = line_time_text(lb_line_time(lb_top() + r)) + " " + std::string(line, static_cast<size_t>(n));
        // The time pushes the text to the right, so the joined row is cut to the window width and
        // the end of a long line is out of view while times are shown.
        wn_puts(text, r, 0, t.substr(0, kLbWidth).c_str());
    }
    con.mouse_show();
}

// One step of the viewer; false (and a beep) when it cannot move.
bool step(wn_window* text, int action) {
    int top = lb_top();
    switch (action) {
        case kHome:
            top = 0;
            break;
        case kPageUp:
            // Paging stops at the edge instead of passing it: with 19 rows, a top of 10 would
            // become -9 and is set to 0.
            top = lb_top() - kLbViewRows < 0 ? 0 : lb_top() - kLbViewRows;
            break;
        case kLineUp:
            top = lb_top() - 1;
            break;
        case kLineDown:
            top = lb_top() + 1;
            break;
        case kPageDown:
            top = lb_top() + kLbViewRows > kLbTopMax ? kLbTopMax : lb_top() + kLbViewRows;
            break;
        case kEnd:
            top = kLbTopMax;
            break;
        default:
            return true;
    }
    bool up = action == kHome || action == kPageUp || action == kLineUp;
    // Tests the old position before the new one is stored. Line Up at 0 has computed -1 by now,
    // but returns here, so lb_top() never receives it.
    if ((up && lb_top() <= 0) || (!up && lb_top() >= kLbTopMax)) {
        scr_putc(7);
        return false;
    }
    lb_top() = top;
    draw(text);
    return true;
}

// Maps a navigation key to its step() action, or -1. A key that carries a character is turned down
// first, so its scan code is not looked at.
int key_action(const platform::Key& k) {
    if (k.ch != 0) return -1;
    switch (k.scan) {
        case sc::Home:
            return kHome;
        case sc::PgUp:
            return kPageUp;
        case sc::Up:
            return kLineUp;
        case sc::Down:
            return kLineDown;
        case sc::PgDn:
            return kPageDown;
        case sc::End:
            return kEnd;
        default:
            return -1;
    }
}

}  // namespace

void lb_view() {
    wn_window* text = wn_popup(kBorderless, 1, 0, 80, kLbViewRows, 0x07, 0x07);
    wn_window* bar = wn_popup(0, 20, 0, 78, 3, attr_normal(), attr_normal());
    if (!text || !bar) {
        wn_close(bar);
        wn_close(text);
        return;
    }
    wn_titlea(bar, " Line Buffer ", attr_hot());
    dlg_dialog* d = dlg_create(false, false);
    dlg_add_button(d, 0, 0, " Home ", 1, kNoAccel, false);
    dlg_add_button(d, 0, 8, "  Up  ", 2, kNoAccel, false);
    // Codes 18 and 19 hex are the up and down arrows of the PC character set. These two buttons
    // move one line, while Up and Down beside them move a page.
    dlg_add_button(d, 0, 16, " \x18 ", -1, kNoAccel, false);
    dlg_add_button(d, 0, 24, " \x19 ", -1, kNoAccel, false);
    dlg_add_button(d, 0, 31, " Down ", 1, kNoAccel, false);
    dlg_add_button(d, 0, 39, " End  ", 1, kNoAccel, false);
    dlg_add_button(d, 0, 61, "Cancel", 0, 'C', false);
    dlg_add_button(d, 0, 70, " Help ", 1, 'H', false);
    platform::Console& con = platform::console();
    con.mouse_hide();
    dlg_draw(bar, d);
    con.mouse_show();
    dlg_reset_state();
    // Opens at the end of the buffer whatever position the last viewing left behind; the time
    // column setting, in contrast, is kept.
    lb_top() = kLbTopMax;
    draw(text);

    bool held_acted = false;  // an arrow already moved while it was held
    for (;;) {
        int r = dlg_run(bar, d);
        if (r == kDlgEsc || r == kCancel) break;
        if (r == kDlgIdle) {
            platform::idle_until(platform::kForever);
            continue;
        }
        // Has to come before the general held test below, which would also catch these codes.
        // Taking off kDlgHeldBase gives back the button number, which is the action for step().
        // The pause sets the repeat rate.
        if (r == dlg_held(kLineUp) || r == dlg_held(kLineDown)) {
            step(text, r - kDlgHeldBase);
            held_acted = true;
            platform::idle_for(kRepeatMs);
            continue;
        }
        // Other held buttons do not repeat; they act once their plain number comes back.
        // held_acted is left alone here, so an arrow that has already moved is still remembered.
        if (r >= kDlgHeldBase || r == kDlgHeldNone) {
            platform::idle_for(kRepeatMs);
            continue;
        }
        if (r == kDlgKey) {
            const platform::Key k = dlg_last_key();
            if (k.ch == 't' || k.ch == 'T') {
                ui::context().lb_times = !ui::context().lb_times;
                draw(text);
                continue;
            }
            int a = key_action(k);
            if (a >= 0) step(text, a);
            continue;
        }
        if (r == kHelp) {
            help_show_topic("Line Buffer");
        } else if (r >= 0 && r <= kEnd) {
            bool arrow = r == kLineUp || r == kLineDown;
            // An arrow that moved while held also reports its plain number at the end of the
            // press. Skipping that one avoids an extra line, and a short click, which never set
            // held_acted, still moves by one.
            if (!(arrow && held_acted)) step(text, r);
        }
        held_acted = false;
    }
    dlg_free(d);
    wn_close(bar);
    wn_close(text);
}
