// The bar loop, the pull-downs, menu_run and menu_hotkey.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <utility>

#include "settings/views.h"
#include "ui/context.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/idle.h"
#include "ui/attrs.h"
#include "ui/menu_internal.h"
#include "ui/wn.h"

namespace {

namespace sc = platform::scan;

constexpr uint64_t kHeldPollMs = 55;  // about one tick while the button is held

struct SavedCursor {
    int row = 0, col = 0;
    uint8_t start = 6, end = 12;
};

// Each call needs a matching restore_cursor, or the cursor stays hidden after the menu is gone.
SavedCursor save_and_hide_cursor() {
    SavedCursor s;
    bios_get_cursor(&s.row, &s.col);
    bios_get_cursor_shape(&s.start, &s.end);
    bios_hide_cursor();
    return s;
}

// The cursor as it was, or only its shape when the command placed it.
void restore_cursor(const SavedCursor& s) {
    if (!menu_state().cursor_left) bios_set_cursor(s.row, s.col);
    bios_set_cursor_shape(s.start, s.end);
}

// Waits for the next input unless some is already queued.
void wait_input(bool held) {
    platform::Console& con = platform::console();
    if (!con.queue_empty()) return;
    // A held button needs the short wait so that menu_pull gets back to reading the mouse while it
    // is dragged.
    platform::idle_until(held ? platform::millis() + kHeldPollMs : platform::kForever);
}

uint8_t window_attr() { return live_monitor_type() == kMonitorLcd ? 112 : attr_normal(); }

void draw_item(wn_window* w, const menu* m, int i, bool focused) {
    const menu_item& it = m->items[i];
    // The extra four are the check mark, a blank and two trailing blanks, the same layout the
    // format string below produces. The window's inner width in menu_pull is the same sum.
    int width = m->width + 4;
    if (it.separator()) {
        for (int c = 0; c < width; ++c) wn_putca(w, i, c, 196, window_attr());
        return;
    }
    uint8_t a = focused ? (it.enabled ? attr_focus() : attr_disabled_focus())
                        : (it.enabled ? attr_normal() : attr_disabled());
    char line[kMenuItemText + 8];
    std::snprintf(line, sizeof line, "%c %-*s  ", it.check_mark ? kCheckMark : ' ', m->width,
                  it.text);
    wn_putsa(w, i, 0, line, a);
    int len = static_cast<int>(std::strlen(it.text));
    // Only an enabled item without the focus shows its hot letter. The 2 in the column skips the
    // check mark and the blank, so hot_index 0 lands on column 2.
    if (!focused && it.enabled && it.hot_index >= 0 && it.hot_index < len) {
        uint8_t hot = live_monitor_type() == kMonitorMono ? 9 : attr_hot();
        wn_putca(w, i, 2 + it.hot_index, static_cast<uint8_t>(it.text[it.hot_index]), hot);
    }
}

// Finds the next item that is not a separator, wrapping at both ends. A negative from means no
// focus: going down then starts with item 0, going up with the last one. Adding count keeps the
// remainder from going negative: with 3 items, up from 0 gives (0 - 1 + 3) % 3 = 2.
int step_item(const menu* m, int from, int dir) {
    if (m->count == 0) return -1;
    int i = from < 0 ? (dir > 0 ? -1 : 0) : from;
    for (int n = 0; n < m->count; ++n) {
        i = (i + dir + m->count) % m->count;
        if (!m->items[i].separator()) return i;
    }
    // After count steps there are only separators, so the focus stays where it was.
    return from;
}

// Separators give -1 just like places outside the items. Dragging over one leaves the focus alone,
// and releasing on one closes the pull-down.
int item_at(const wn_window* w, const menu* m, int row, int col) {
    int i = row - w->top();
    if (i < 0 || i >= m->count || col < w->left() || col >= w->left() + w->width) return -1;
    return m->items[i].separator() ? -1 : i;
}

// Case does not matter, and the first item with the letter wins. A hot_index outside the text
// means the item has no hot letter.
int hot_item(const menu* m, uint8_t ch) {
    int up = std::toupper(ch);
    for (int i = 0; i < m->count; ++i) {
        const menu_item& it = m->items[i];
        if (it.separator() || it.hot_index < 0 || it.hot_index >= static_cast<int>(std::strlen(it.text)))
            continue;
        if (std::toupper(static_cast<unsigned char>(it.text[it.hot_index])) == up) return i;
    }
    return -1;
}

// What the bar and the pull-downs take next: Alt going down or up (the
// latch shared with the main loop), a key (an Alt combination when Alt was
// held and the key has no character), or nothing: a key dropped unseen
// while the terminal is too small, or no key waiting (after waiting for
// input, at most a tick while the button is held).
struct MenuInput {
    enum Kind { AltDown, AltUp, Key, Nothing } kind = Nothing;
    platform::Key key{};
    bool alt = false;
};

MenuInput next_input(bool held) {
    platform::Console& con = platform::console();
    bool down = (con.shift_flags() & platform::kAlt) != 0;
    MenuLatch& latch = menu_latch();
    // An Alt change is reported before any waiting key, and the latch is updated at once, so each
    // change is reported a single time.
    if (down != latch.alt_latch) {
        latch.alt_latch = down;
        return {down ? MenuInput::AltDown : MenuInput::AltUp};
    }
    if (wn_drop_unseen_key()) return {};
    if (!con.key_waiting()) {
        wait_input(held);
        return {};
    }
    bool alt = (con.shift_flags() & platform::kAlt) != 0;
    platform::Key k = con.read_key();
    return {MenuInput::Key, k, alt && k.ch == 0};
}

}  // namespace

MenuLatch& menu_latch() { return ui::context().menu_latch; }

// Runs one pull-down until it ends and tells the caller what to do next. A submenu is a nested
// call, so its window closes before its owner's. Once the window is open, returns go through
// close, which removes it. A null or empty menu gives Nothing, on which bar_loop leaves the bar.
PullResult menu_pull(menu* m, int row, int col, bool is_submenu) {
    if (!m || m->count == 0) return {};
    platform::Console& con = platform::console();
    MenuState& st = menu_state();
    int iw = m->width + 4;
    col = std::clamp(col, 0, platform::kCols - iw - 2);
    // Row 1 is the lowest bound so that the bar stays visible. The max keeps the upper bound from
    // falling below it on a short screen, which std::clamp does not allow.
    row = std::clamp(row, 1, std::max(1, platform::screen().rows - m->count - 2));
    con.mouse_hide();
    wn_window* w = wn_popup(0, row, col, iw, m->count, window_attr(), window_attr());
    if (!w) {
        con.mouse_show();
        return {};
    }
    bool held = con.mouse().present && con.mouse().left_down;
    // With the button held nothing has the focus until the mouse is over an item. Otherwise the
    // first item that is not a separator gets it.
    int focus = held ? -1 : step_item(m, -1, 1);
    for (int i = 0; i < m->count; ++i) draw_item(w, m, i, i == focus);
    con.mouse_show();

    // Redraws just the two items that change. An index of -1 takes the focus away.
    auto set_focus = [&](int i) {
        if (i == focus) return;
        con.mouse_hide();
        if (focus >= 0) draw_item(w, m, focus, false);
        focus = i;
        if (focus >= 0) draw_item(w, m, focus, true);
        con.mouse_show();
    };
    auto close = [&](PullResult r) {
        con.mouse_hide();
        wn_close(w);
        con.mouse_show();
        return r;
    };
    // Enter on the focused item: open its submenu or choose it. Returns true
    // with `out` set when the pull-down is done.
    auto enter = [&](PullResult* out) {
        if (focus < 0) return false;
        const menu_item& it = m->items[focus];
        if (it.has_submenu && it.submenu) {
            PullResult r = menu_pull(it.submenu, row + focus + 1, col + iw, true);
            // Nothing means only the submenu was closed, by Esc for instance, so this pull-down
            // goes on. Other results are passed up and close it too.
            if (r.kind == PullResult::Nothing) return false;
            *out = r;
            return true;
        }
        *out = {PullResult::Chosen, -1, &it};
        return true;
    };

    for (;;) {
        if (con.mouse().present) {
            platform::MouseState& ms = con.mouse();
            int px, py, rx, ry;
            int presses = con.mouse_presses(&px, &py);
            int releases = con.mouse_releases(&rx, &ry);
            if (presses > 0) held = true;
            if (held) {
                // Mouse positions are divided by 8 to get cells, so x 83 is column 10. The place
                // of a press goes before that of a release, and both before the present position,
                // so a quick click between two polls counts where it happened.
                int r = presses ? py / 8 : (releases ? ry / 8 : ms.y / 8);
                int c = presses ? px / 8 : (releases ? rx / 8 : ms.x / 8);
                if (r == 0) {
                    int t = menu_title_at(c);
                    // Dragging onto another title closes this pull-down, and bar_loop opens that
                    // title's menu.
                    if (t >= 0 && t != st.current) return close({PullResult::Title, t});
                    // A submenu stays open when the mouse is on row 0 beside the titles; only the
                    // pull-down itself gives way.
                    if (t < 0 && !is_submenu) return close({PullResult::Deselect});
                } else {
                    int i = item_at(w, m, r, c);
                    if (i >= 0) set_focus(i);
                }
                if (releases > 0 || !ms.left_down) {
                    held = false;
                    int rr = ry / 8, rc = rx / 8;
                    // Letting go on a title keeps the pull-down open and focuses its first item,
                    // so a plain click on a title can be followed by the keyboard.
                    if (rr == 0 && menu_title_at(rc) >= 0) {
                        set_focus(step_item(m, -1, 1));
                    } else {
                        int i = item_at(w, m, rr, rc);
                        if (i < 0) return close({});
                        set_focus(i);
                        PullResult out;
                        if (enter(&out)) return close(out);
                    }
                }
            }
        }
        MenuInput in = next_input(held);
        // After opening by Alt, the first release only clears by_alt, since the user is just
        // letting go of the shortcut. A later release closes everything. The exchange is reached
        // only on AltUp, so other input leaves the flag alone.
        if (in.kind == MenuInput::AltUp && !std::exchange(st.by_alt, false))
            return close({PullResult::CloseAll});
        if (in.kind != MenuInput::Key) continue;
        const platform::Key k = in.key;
        if (in.alt) {
            if (const menu_item* it = menu_accel_item(k.scan)) {
                // The item does not run here: menu_run runs it once the windows are closed and the
                // bar is redrawn.
                st.pending = it;
                return close({PullResult::Pending, -1, it});
            }
            // Other Alt combinations are dropped, so a title's letter does not switch menus from
            // inside a pull-down.
            continue;
        }
        if (k.ch == 0 && k.scan == sc::F12) return close({PullResult::CloseAll});
        if (k.scan == sc::Esc) return close({});
        if (k.ch >= 32) {
            int i = hot_item(m, k.ch);
            if (i < 0) continue;
            set_focus(i);
            PullResult out;
            if (enter(&out)) return close(out);
            continue;
        }
        if (k.scan == sc::Enter) {
            PullResult out;
            if (enter(&out)) return close(out);
            continue;
        }
        // What still has a character here is a control code below 32, which must not pass for an
        // arrow key because of its scan.
        if (k.ch != 0) continue;
        switch (k.scan) {
            case sc::Up: set_focus(step_item(m, focus, -1)); break;
            case sc::Down: set_focus(step_item(m, focus, 1)); break;
            // From a submenu, Left and Right pass up through the owners as well, so the bar moves
            // to the neighbouring title.
            case sc::Left: return close({PullResult::Left});
            case sc::Right: return close({PullResult::Right});
            default: break;
        }
    }
}

namespace {

// Runs the bar; returns the chosen item, null when none.
const menu_item* bar_loop(int title, MenuOpen how) {
    menu_bar* bar = menu_current_bar();
    if (!bar || bar->count == 0) return nullptr;
    platform::Console& con = platform::console();
    MenuState& st = menu_state();
    st.current = std::clamp(title, 0, bar->count - 1);
    st.pending = nullptr;
    st.by_alt = how == MenuOpen::ByAlt;
    bool pull = how != MenuOpen::Bar;
    bool shown = true;  // the current title is drawn selected
    auto select = [&](int t) {
        // Adding count lets the callers pass -1 or count: with 5 titles, -1 becomes 4 and 5
        // becomes 0.
        st.current = (t + bar->count) % bar->count;
        con.mouse_hide();
        menu_draw_bar_state(true, st.current);
        con.mouse_show();
        shown = true;
    };
    select(st.current);
    const menu_item* result = nullptr;
    for (;;) {
        // Catches an accelerator typed on the bar itself; result stays null and menu_run picks up
        // st.pending.
        if (st.pending) break;
        if (pull) {
            pull = false;
            // After Deselect no title is highlighted although st.current is kept, so it is drawn
            // selected again before its menu opens.
            if (!shown) select(st.current);
            const menu_title* t = bar->titles[st.current];
            PullResult r = menu_pull(bar->menus[st.current], 1, t->col - 2, false);
            bool done = false;
            switch (r.kind) {
                case PullResult::Chosen: result = r.item; done = true; break;
                case PullResult::Left: select(st.current - 1); pull = true; break;
                case PullResult::Right: select(st.current + 1); pull = true; break;
                case PullResult::Title: select(r.title); pull = true; break;
                // The bar stays active without a highlighted title and waits for a key or a new
                // press.
                case PullResult::Deselect:
                    con.mouse_hide();
                    menu_draw_bar_state(true, -1);
                    con.mouse_show();
                    shown = false;
                    break;
                // Nothing, CloseAll and Pending all leave the bar. For Pending, menu_pull has
                // already stored the item in st.pending.
                default: done = true; break;
            }
            if (done) break;
            continue;
        }
        if (con.mouse().present) {
            int px, py;
            if (con.mouse_presses(&px, &py) > 0) {
                int t = py / 8 == 0 ? menu_title_at(px / 8) : -1;
                // A press below the bar or beside the titles leaves the bar.
                if (t < 0) break;
                select(t);
                pull = true;
                continue;
            }
        }
        MenuInput in = next_input(false);
        if (in.kind == MenuInput::AltUp) break;
        if (in.kind != MenuInput::Key) continue;
        const platform::Key k = in.key;
        if (in.alt) {
            int t = menu_title_for_scan(k.scan);
            if (t >= 0) {
                select(t);
                // Alt is still down here, so menu_pull must let its coming release pass without
                // closing.
                st.by_alt = true;
                pull = true;
            } else {
                // Null when no item has this accelerator; the loop then simply goes on.
                st.pending = menu_accel_item(k.scan);
            }
            continue;
        }
        if (k.ch == 0 && k.scan == sc::F12) break;
        if (k.scan == sc::Esc) break;
        if (k.scan == sc::Enter || (k.ch == 0 && k.scan == sc::Down)) {
            pull = true;
        } else if (k.ch == 0 && k.scan == sc::Left) {
            select(st.current - 1);
        } else if (k.ch == 0 && k.scan == sc::Right) {
            select(st.current + 1);
        } else if (k.ch == 'h') {
            // A small h is taken before the title letters are tried, so a title starting with H
            // needs the capital. The bar is redrawn as inactive first, because the help runs
            // before the redraw at the end of the loop.
            if (menu_hooks().help_index) {
                con.mouse_hide();
                menu_draw_bar();
                con.mouse_show();
                menu_hooks().help_index();
            }
            break;
        } else if (k.ch != 0) {
            int up = std::toupper(k.ch);
            for (int i = 0; i < bar->count; ++i) {
                // The typed letter is raised to upper case but the title's is not, so only titles
                // that begin with a capital are found.
                if (static_cast<uint8_t>(bar->titles[i]->text[0]) == up) {
                    select(i);
                    pull = true;
                    break;
                }
            }
        }
    }
    // The bar is back to its idle look before menu_run starts the chosen command.
    con.mouse_hide();
    menu_draw_bar();
    con.mouse_show();
    return result;
}

void run_saved(const menu_item& item) {
    // Cleared first, so that a mark left by an earlier command does not keep this one's cursor
    // from being restored.
    menu_state().cursor_left = false;
    SavedCursor s = save_and_hide_cursor();
    menu_run_item(item);
    restore_cursor(s);
}

}  // namespace

// The order matters: the cursor is saved before the bar appears, the chosen command runs after the
// bar is done, and the cursor comes back afterwards. A pending accelerator runs last, with a save
// and restore of its own.
void menu_run(int title, MenuOpen how) {
    MenuState& st = menu_state();
    st.last_command = kNoCommand;
    st.cursor_left = false;
    SavedCursor saved = save_and_hide_cursor();
    const menu_item* chosen = bar_loop(title, how);
    if (chosen) menu_run_item(*chosen);
    restore_cursor(saved);
    if (const menu_item* pending = st.pending) {
        // Cleared before the item runs, so it is no longer pending if the command enters the menu
        // again.
        st.pending = nullptr;
        run_saved(*pending);
    }
    MenuLatch& ms = menu_latch();
    // Treats Alt as down and already used, so that its release, even one that has happened by now,
    // does not open the bar.
    ms.alt_latch = true;
    ms.alt_consumed = true;
}

int menu_hotkey(int scan) {
    const menu_item* it = menu_accel_item(scan);
    int ran = 0;
    // The owner of a submenu has no procedure, so its accelerator runs nothing and the result
    // stays 0.
    if (it && it->proc) {
        run_saved(*it);
        ran = 1;
    }
    MenuLatch& ms = menu_latch();
    ms.alt_latch = true;
    ms.alt_consumed = true;
    return ran;
}
