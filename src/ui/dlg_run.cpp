// dlg_run: the dialog loop with its latches (Esc, button held, drag, Scroll
// Lock note, double-click timer, last control and list line under the
// pointer).
#include <algorithm>
#include <climits>

#include "platform/clock.h"
#include "platform/idle.h"
#include "ui/dlg_internal.h"
#include "ui/msg.h"
#include "ui/context.h"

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

// The control under an inside position, in index order; for a radio group
// the item, for a list what it hit.
int hit_control(const dlg_dialog* d, int r, int c, int* item, ListHit* lh) {
    for (int i = 0; i < d->count; ++i) {
        const dlg_control& k = d->controls[i];
        switch (k.kind) {
            case kDlgButton: {
                const dlg_button* b = k.button();
                if (r >= b->top && r <= b->bottom && c >= b->left && c <= b->right) return i;
                break;
            }
            case kDlgRadio: {
                const dlg_radio_group* gr = k.radio();
                for (int n = 0; n < gr->count; ++n) {
                    const dlg_radio_item* it = gr->items[n];
                    if (r == it->row && c >= it->left && c <= it->right) {
                        *item = n;
                        return i;
                    }
                }
                break;
            }
            case kDlgCheck: {
                const dlg_check_box* cb = k.check();
                if (r == cb->row && c >= cb->left && c <= cb->right) return i;
                break;
            }
            case kDlgEdit: {
                const dlg_edit* e = k.edit();
                if (r == e->row && c >= e->col && c <= e->col + e->width) return i;
                break;
            }
            case kDlgList: {
                ListHit h = list_hit(k.list(), r, c);
                if (h.kind != ListHit::None) {
                    *lh = h;
                    return i;
                }
                break;
            }
            default: break;
        }
    }
    return -1;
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
    if (d->count > 0 && d->controls[d->focus].kind == kDlgEdit)
        edit_show_editing(w, d->controls[d->focus].edit());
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
    if (dlg_editor_hook().active) return;
    bool on = (con.shift_flags() & platform::kScrollLock) != 0;
    if (on && !latch().scroll_shown) {
        status_message(kScrollOn);
        latch().scroll_shown = true;
    } else if (!on && latch().scroll_shown) {
        status_message("             ");
        latch().scroll_shown = false;
    }
}

int mouse_step(wn_window* w, dlg_dialog* d) {
    platform::Console& con = platform::console();
    platform::MouseState& m = con.mouse();
    int px = 0, py = 0, rx = 0, ry = 0;
    int presses = con.mouse_presses(&px, &py);
    int releases = con.mouse_releases(&rx, &ry);
    bool fresh = presses > 0;
    int pr = py / 8, pc = px / 8;
    if (fresh) {
        if ((latch().have_press && ticks_since(latch().last_press) < kDoubleTicks) || presses > 1) {
            latch().armed = true;
        } else {
            latch().last_press = platform::bios_ticks();
            latch().have_press = true;
            latch().armed = false;
        }
        latch().held = true;
        latch().repeat_at = 0;
        latch().editor_press = false;
        if (!latch().dragging && d->movable && on_border(w, pr, pc)) {
            latch().dragging = true;
            latch().drag_dr = pr - w->row;
            latch().drag_dc = pc - w->col;
            con.mouse_hide();
        }
    }
    bool released = latch().held && (releases > 0 || !m.left_down);
    if (latch().dragging) {
        int r = released ? ry / 8 : m.y / 8, c = released ? rx / 8 : m.x / 8;
        place_window(w, d, r - latch().drag_dr, c - latch().drag_dc);
        if (released) {
            latch().dragging = false;
            latch().held = false;
            con.mouse_show();
            restore_edit_cursor(w, d);
        }
        return kGoOn;
    }
    if (!latch().held) return kGoOn;

    // Where the pointer is for the held phase: the press itself, or now.
    int hr = fresh ? pr : (released ? ry / 8 : m.y / 8);
    int hc = fresh ? pc : (released ? rx / 8 : m.x / 8);

    DlgEditorHook& ed = dlg_editor_hook();
    if (ed.active && (latch().editor_press || (fresh && hr >= 1 && hr <= 19 && hc >= 0 && hc <= 79))) {
        if (fresh) {
            latch().editor_press = true;
            if (ed.press) ed.press(hr, hc);
        } else if (ed.drag && !released) {
            ed.drag(hr, hc);
        }
        if (released) {
            latch().held = false;
            latch().editor_press = false;
            if (ed.release) ed.release(ry / 8, rx / 8);
        }
        return d->modal ? kGoOn : kDlgKey;
    }

    int item = -1;
    ListHit lh;
    int idx = hit_control(d, hr - w->top(), hc - w->left(), &item, &lh);
    if (idx >= 0) {
        MouseOff off;
        dlg_control& k = d->controls[idx];
        bool had_focus = idx == d->focus;
        move_focus(w, d, idx);
        if (k.kind == kDlgRadio && k.radio()->current != item) {
            k.radio()->current = static_cast<int16_t>(item);
            dlg_draw_control(w, d, idx, true);
        } else if (k.kind == kDlgEdit && fresh && had_focus) {
            edit_press(w, k.edit(), hc - w->left());
        } else if (k.kind == kDlgList) {
            dlg_list* l = k.list();
            if (lh.kind == ListHit::Line && fresh && l->top + lh.view_row < l->line_count) {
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
            } else if (lh.kind == ListHit::Bar &&
                       (fresh || ticks_since(latch().repeat_at) >= kRepeatTicks)) {
                list_bar(w, l, lh.view_row);
                latch().repeat_at = platform::bios_ticks();
            }
        }
    }
    latch().last_ctrl = idx;
    if (!d->modal && !released) {
        if (idx >= 0 && (d->controls[idx].kind == kDlgButton || d->controls[idx].kind == kDlgCheck))
            return kDlgHeldBase + idx;
        return kDlgHeldNone;
    }
    if (!released) return kGoOn;

    latch().held = false;
    item = -1;
    idx = hit_control(d, ry / 8 - w->top(), rx / 8 - w->left(), &item, &lh);
    if (idx < 0) return kGoOn;
    dlg_control& k = d->controls[idx];
    MouseOff off;
    move_focus(w, d, idx);
    switch (k.kind) {
        case kDlgButton: return finish(w, d, idx);
        case kDlgRadio:
            dlg_radio_select(d, idx, item);
            dlg_draw_control(w, d, idx, true);
            break;
        case kDlgCheck:
            k.check()->state = !k.check()->state;
            dlg_draw_control(w, d, idx, true);
            break;
        default: break;
    }
    return kGoOn;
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
        if (k.ch == 0) {
            int dr = k.scan == sc::Up ? -1 : k.scan == sc::Down ? 1 : 0;
            int dc = k.scan == sc::Left ? -1 : k.scan == sc::Right ? 1 : 0;
            if (dr || dc) place_window(w, d, w->row + dr, w->col + dc);
        }
        return d->modal ? kGoOn : kDlgKey;
    }
    MouseOff off;
    dlg_control& cur = d->controls[d->focus];
    switch (cur.kind) {
        case kDlgRadio: {
            dlg_radio_group* gr = cur.radio();
            if (k.ch != 0 || gr->count == 0) break;
            int n = gr->selected;
            if (k.scan == sc::Up || k.scan == sc::Left)
                n = n == 0 ? gr->count - 1 : n - 1;
            else if (k.scan == sc::Down || k.scan == sc::Right)
                n = n + 1 >= gr->count ? 0 : n + 1;
            else
                break;
            dlg_radio_select(d, d->focus, n);
            dlg_draw_control(w, d, d->focus, true);
            break;
        }
        case kDlgCheck:
            if (k.ch == ' ') {
                cur.check()->state = !cur.check()->state;
                dlg_draw_control(w, d, d->focus, true);
            }
            break;
        case kDlgEdit: edit_key(w, cur.edit(), k); break;
        case kDlgList: list_key(w, cur.list(), k); break;
        default: break;
    }
    bool editor = dlg_editor_hook().active;
    if (k.scan == sc::Enter) {
        if (editor) {
            dlg_last_key().ch = 13;
            return kDlgKey;
        }
        return finish(w, d, d->focus);
    }
    if (!editor && k.ch == 9) {
        move_focus(w, d, (d->focus + 1) % d->count);
    } else if (!editor && k.ch == 0 && k.scan == sc::Tab) {
        move_focus(w, d, d->focus == 0 ? d->count - 1 : d->focus - 1);
    } else if (k.ch == 0) {
        for (int i = 0; i < d->count; ++i) {
            const dlg_control& c = d->controls[i];
            if (c.kind == kDlgButton && c.button()->alt_scan == k.scan) return finish(w, d, i);
        }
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
            const dlg_control& c = d->controls[d->focus];
            if (c.kind == kDlgList) {
                latch().last_list = d->focus;
                latch().last_line = c.list()->current_line();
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
