// dlg_run: the dialog loop with its latches (Esc, button held, drag, Scroll
// Lock note, double-click timer, last control and list line under the
// pointer).
#include <cctype>
#include <algorithm>
#include <climits>

#include "platform/clock.h"
#include "platform/idle.h"
#include "ui/context.h"
#include "ui/dlg_internal.h"
#include "ui/msg.h"

namespace {

namespace sc = platform::scan;

constexpr int kGoOn = INT_MIN;          // no result yet
constexpr uint32_t kDoubleTicks = 16;   // both presses of a double click within this
constexpr uint32_t kRepeatTicks = 2;    // scroll-bar auto-repeat
constexpr const char* kScrollOn = "Scroll On    ";

DlgLatch& latch() { return ui::context().dlg.latch; }

uint32_t ticks_since(uint32_t then) {
    uint32_t now = platform::bios_ticks();
    return (now + platform::kTicksPerDay - then) % platform::kTicksPerDay;
}

// What a press or release at an inside position hit: the control (-1 none),
// for a radio group the item, for a list the part of it.
struct Hit {
    int index = -1;
    int item = -1;
    ListHit list;
};

// The control under an inside position, in index order.
Hit hit_control(const dlg_dialog* d, int r, int c) {
    struct Test {
        int r, c;
        Hit& hit;
        bool operator()(const dlg_button& b) const {
            return r >= b.top && r <= b.bottom && c >= b.left && c <= b.right;
        }
        bool operator()(const dlg_radio_group& gr) const {
            for (int n = 0; n < gr.count; ++n) {
                const dlg_radio_item& it = gr.items[n];
                if (r == it.row && c >= it.left && c <= it.right) {
                    hit.item = n;
                    return true;
                }
            }
            return false;
        }
        bool operator()(const dlg_check_box& cb) const {
            return r == cb.row && c >= cb.left && c <= cb.right;
        }
        bool operator()(const dlg_edit& e) const {
            return r == e.row && c >= e.col && c <= e.col + e.width;
        }
        bool operator()(const dlg_list& l) const {
            hit.list = list_hit(&l, r, c);
            return hit.list.kind != ListHit::None;
        }
    };
    for (int i = 0; i < d->count; ++i) {
        Hit h;
        if (std::visit(Test{r, c, h}, d->controls[i].v)) {
            h.index = i;
            return h;
        }
    }
    return {};
}

void move_focus(wn_window* w, dlg_dialog* d, int to) {
    if (to == d->focus) return;
    dlg_draw_control(w, d, d->focus, false);
    d->focus = static_cast<int16_t>(to);
    dlg_draw_control(w, d, to, true);
}

// A control was activated (Enter, a button's Alt key or a click).
int finish(wn_window* w, dlg_dialog* d, int index) {
    if (d->modal) dlg_draw_control(w, d, d->focus, false);
    return index;
}

void place_window(wn_window* w, dlg_dialog* d, int row, int col) {
    row = std::clamp(row, 1, std::max(1, 23 - w->height));
    col = std::clamp(col, 0, std::max(0, 78 - w->width));
    MouseOff off;
    if (wn_move(w, row, col)) {
        d->row = static_cast<int16_t>(row);
        d->col = static_cast<int16_t>(col);
    }
}

void restore_edit_cursor(wn_window* w, dlg_dialog* d) {
    if (d->count == 0) return;
    if (dlg_edit* e = d->controls[d->focus].edit()) edit_show_editing(w, e);
}

bool on_border(const wn_window* w, int r, int c) {
    int bottom = w->row + w->outer_height() - 1, right = w->col + w->outer_width() - 1;
    if (r < w->row || r > bottom || c < w->col || c > right) return false;
    return r == w->row || r == bottom || c == w->col || c == right;
}

// A leading lone-Alt gesture means nothing to a dialog; drop it so the key
// behind it is seen (two shift-flag reads take one gesture off the queue).
void drop_alt_taps(platform::Console& con) {
    for (int guard = 0; guard < 64 && !con.queue_empty() && !con.key_waiting(); ++guard)
        con.shift_flags();
}

void scroll_lock_note(platform::Console& con) {
    bool on = (con.shift_flags() & platform::kScrollLock) != 0;
    if (on && !latch().scroll_shown) {
        status_message(kScrollOn);
        latch().scroll_shown = true;
    } else if (!on && latch().scroll_shown) {
        status_message("             ");
        latch().scroll_shown = false;
    }
}

// Where the pointer is for the held phase of a mouse step.
struct Pointer {
    bool fresh = false;     // a press arrived in this step
    bool released = false;  // the held button went up
    int row = 0, col = 0;   // the press itself, the release, or now (screen)
    int release_row = 0, release_col = 0;
    int now_row = 0, now_col = 0;  // the release, or now, press or not
};

// Reads the press and release counters and latches a new press: the double
// click timer, the held button, a drag begun on the border.
Pointer read_pointer(wn_window* w, dlg_dialog* d) {
    platform::Console& con = platform::console();
    platform::MouseState& m = con.mouse();
    int px = 0, py = 0, rx = 0, ry = 0;
    int presses = con.mouse_presses(&px, &py);
    int releases = con.mouse_releases(&rx, &ry);
    Pointer p;
    p.fresh = presses > 0;
    int pr = py / 8, pc = px / 8;
    if (p.fresh) {
        if ((latch().have_press && ticks_since(latch().last_press) < kDoubleTicks) || presses > 1) {
            latch().armed = true;
        } else {
            latch().last_press = platform::bios_ticks();
            latch().have_press = true;
            latch().armed = false;
        }
        latch().held = true;
        latch().repeat_at = 0;
        if (!latch().dragging && d->movable && on_border(w, pr, pc)) {
            latch().dragging = true;
            latch().drag_dr = pr - w->row;
            latch().drag_dc = pc - w->col;
            con.mouse_hide();
        }
    }
    p.released = latch().held && (releases > 0 || !m.left_down);
    p.release_row = ry / 8;
    p.release_col = rx / 8;
    p.now_row = p.released ? ry / 8 : m.y / 8;
    p.now_col = p.released ? rx / 8 : m.x / 8;
    p.row = p.fresh ? pr : p.now_row;
    p.col = p.fresh ? pc : p.now_col;
    return p;
}

// The window follows the pointer while the border is held.
void drag_step(wn_window* w, dlg_dialog* d, const Pointer& p) {
    place_window(w, d, p.now_row - latch().drag_dr, p.now_col - latch().drag_dc);
    if (!p.released) return;
    latch().dragging = false;
    latch().held = false;
    platform::console().mouse_show();
    restore_edit_cursor(w, d);
}

// A press on a list line (a double click on one acts) or on its scroll bar.
int list_press(wn_window* w, dlg_dialog* d, int idx, dlg_list* l, const Pointer& p,
               const ListHit& lh) {
    if (lh.kind == ListHit::Line && p.fresh && l->top + lh.view_row < l->line_count) {
        int line = l->top + lh.view_row;
        bool dbl = latch().armed && latch().last_list == idx && latch().last_line == line;
        latch().last_list = idx;
        latch().last_line = line;
        if (lh.view_row != l->cursor) {
            list_show_focus(w, l, false);
            l->cursor = static_cast<int16_t>(lh.view_row);
            list_show_focus(w, l, true);
        }
        if (dbl) {
            latch().held = false;
            latch().armed = false;
            return finish(w, d, idx);
        }
    } else if (lh.kind == ListHit::Bar && (p.fresh || ticks_since(latch().repeat_at) >= kRepeatTicks)) {
        list_bar(w, l, lh.view_row);
        latch().repeat_at = platform::bios_ticks();
    }
    return kGoOn;
}

// While the button is held: the control under the pointer takes the focus
// and shows where a release would act.
int held_step(wn_window* w, dlg_dialog* d, const Pointer& p, const Hit& h) {
    if (h.index < 0) return kGoOn;
    MouseOff off;
    dlg_control& k = d->controls[h.index];
    bool had_focus = h.index == d->focus;
    move_focus(w, d, h.index);
    if (dlg_radio_group* gr = k.radio()) {
        if (gr->current != h.item) {
            gr->current = static_cast<int16_t>(h.item);
            dlg_draw_control(w, d, h.index, true);
        }
    } else if (dlg_edit* e = k.edit()) {
        if (p.fresh && had_focus) edit_press(w, e, p.col - w->left());
    } else if (dlg_list* l = k.list()) {
        return list_press(w, d, h.index, l, p, h.list);
    }
    return kGoOn;
}

// The release: a button acts, a radio item is chosen, a check box flips.
int release_step(wn_window* w, dlg_dialog* d, const Pointer& p) {
    latch().held = false;
    Hit h = hit_control(d, p.release_row - w->top(), p.release_col - w->left());
    if (h.index < 0) return kGoOn;
    dlg_control& k = d->controls[h.index];
    MouseOff off;
    move_focus(w, d, h.index);
    if (k.is<dlg_button>()) return finish(w, d, h.index);
    if (k.is<dlg_radio_group>()) {
        dlg_radio_select(d, h.index, h.item);
        dlg_draw_control(w, d, h.index, true);
    } else if (dlg_check_box* c = k.check()) {
        c->state = !c->state;
        dlg_draw_control(w, d, h.index, true);
    }
    return kGoOn;
}

int mouse_step(wn_window* w, dlg_dialog* d) {
    Pointer p = read_pointer(w, d);
    if (latch().dragging) {
        drag_step(w, d, p);
        return kGoOn;
    }
    if (!latch().held) return kGoOn;

    Hit h = hit_control(d, p.row - w->top(), p.col - w->left());
    int r = held_step(w, d, p, h);
    if (r != kGoOn) return r;
    int idx = h.index;
    latch().last_ctrl = idx;
    if (!d->modal && !p.released) {
        if (idx >= 0 && (d->controls[idx].is<dlg_button>() || d->controls[idx].is<dlg_check_box>()))
            return kDlgHeldBase + idx;
        return kDlgHeldNone;
    }
    if (!p.released) return kGoOn;
    return release_step(w, d, p);
}

// Scroll Lock on: the arrows move a movable dialog's window.
void scroll_lock_move(wn_window* w, dlg_dialog* d, platform::Key k) {
    if (k.ch != 0) return;
    int dr = k.scan == sc::Up ? -1 : k.scan == sc::Down ? 1 : 0;
    int dc = k.scan == sc::Left ? -1 : k.scan == sc::Right ? 1 : 0;
    if (dr || dc) place_window(w, d, w->row + dr, w->col + dc);
}

// The focused control's own keys: arrows choose a radio item, Space flips a
// check box, the edit field and the list take theirs.
void control_key(wn_window* w, dlg_dialog* d, platform::Key k) {
    struct Keys {
        wn_window* w;
        dlg_dialog* d;
        platform::Key k;
        void operator()(dlg_button&) const {}
        void operator()(dlg_radio_group& gr) const {
            if (k.ch != 0 || gr.count == 0) return;
            int n = gr.selected;
            if (k.scan == sc::Up || k.scan == sc::Left)
                n = n == 0 ? gr.count - 1 : n - 1;
            else if (k.scan == sc::Down || k.scan == sc::Right)
                n = n + 1 >= gr.count ? 0 : n + 1;
            else
                return;
            dlg_radio_select(d, d->focus, n);
            dlg_draw_control(w, d, d->focus, true);
        }
        void operator()(dlg_check_box& c) const {
            if (k.ch != ' ') return;
            c.state = !c.state;
            dlg_draw_control(w, d, d->focus, true);
        }
        void operator()(dlg_edit& e) const { edit_key(w, &e, k); }
        void operator()(dlg_list& l) const { list_key(w, &l, k); }
    };
    std::visit(Keys{w, d, k}, d->controls[d->focus].v);
}

// The button whose accelerator is this Alt key (or, in a box with
// letter_keys, this letter in either case), -1 none.
int accel_button(const dlg_dialog* d, platform::Key k) {
    const bool letter = d->letter_keys && std::isalpha(k.ch);
    if (!letter && (k.ch != 0 || k.scan == 0)) return -1;
    for (int i = 0; i < d->count; ++i) {
        const dlg_button* b = d->controls[i].button();
        if (!b || !b->accel) continue;
        if (letter ? std::toupper(k.ch) == std::toupper(b->accel)
                   : platform::alt_letter_scan(b->accel) == k.scan)
            return i;
    }
    return -1;
}

int key_step(wn_window* w, dlg_dialog* d, platform::Key k) {
    dlg_last_key() = k;
    platform::Console& con = platform::console();
    if (k.scan == sc::Esc) {
        latch().esc = true;
        if (d->modal && d->count > 0) dlg_draw_control(w, d, d->focus, false);
        return kDlgEsc;
    }
    if (d->count == 0) return d->modal ? kGoOn : kDlgKey;
    if ((con.shift_flags() & platform::kScrollLock) && d->movable) {
        scroll_lock_move(w, d, k);
        return d->modal ? kGoOn : kDlgKey;
    }
    MouseOff off;
    control_key(w, d, k);
    if (k.scan == sc::Enter) return finish(w, d, d->focus);
    if (k.ch == 9) {
        move_focus(w, d, (d->focus + 1) % d->count);
    } else if (k.ch == 0 && k.scan == sc::Tab) {
        move_focus(w, d, d->focus == 0 ? d->count - 1 : d->focus - 1);
    } else {
        int b = accel_button(d, k);
        if (b >= 0) return finish(w, d, b);
    }
    return d->modal ? kGoOn : kDlgKey;
}

}  // namespace

void dlg_reset_state() { latch() = DlgLatch{}; }

void dlg_scroll_note_clear() { latch().scroll_shown = false; }

int dlg_run(wn_window* w, dlg_dialog* d) {
    if (!w || !d) return kDlgEsc;
    platform::Console& con = platform::console();
    if (d->focus < 0 || d->focus >= d->count) d->focus = 0;
    if (d->modal) {
        dlg_reset_state();
        if (d->count > 0) {
            if (const dlg_list* l = d->controls[d->focus].list()) {
                latch().last_list = d->focus;
                latch().last_line = l->current_line();
            }
            dlg_draw_control(w, d, d->focus, true);
        }
    }
    for (;;) {
        if (latch().esc) return kDlgEsc;
        if (con.mouse().present) {
            int r = mouse_step(w, d);
            if (r != kGoOn) return r;
        }
        scroll_lock_note(con);
        if (!latch().dragging) {
            drop_alt_taps(con);
            if (wn_drop_unseen_key()) continue;
            if (con.key_waiting()) {
                int r = key_step(w, d, con.read_key());
                if (r != kGoOn) return r;
                continue;
            }
        }
        if (!d->modal) return kDlgIdle;
        uint64_t deadline = platform::kForever;
        if (latch().held) deadline = platform::millis() + platform::ms_from_ticks(kRepeatTicks);
        platform::idle_until(deadline);
    }
}
