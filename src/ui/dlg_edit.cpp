// The one-line edit field: horizontal scrolling, insertion only.
#include <cstring>

#include "ui/dlg_internal.h"

namespace {

int len_of(const dlg_edit* e) { return static_cast<int>(std::strlen(e->text)); }
int16_t i16(int v) { return static_cast<int16_t>(v); }

// width characters from `from`, padded to width + 1 cells (the cursor may sit
// one past the last shown character).
void show(wn_window* w, const dlg_edit* e, int from, uint8_t attr) {
    char buf[kEditTextMax + 2];
    int len = len_of(e);
    int n = 0;
    for (; n < e->width && from + n < len; ++n) buf[n] = e->masked ? '*' : e->text[from + n];
    // Blanks wipe what a longer text left behind. Width 10, from 4 and 14 characters shows
    // characters 4 to 13 and one blank.
    for (; n < e->width + 1; ++n) buf[n] = ' ';
    buf[n] = 0;
    wn_putsa(w, e->row, e->col, buf, attr);
}

void place_cursor(wn_window* w, const dlg_edit* e) {
    wn_locate(w, e->row, e->col + e->cursor);
    wn_fixcsr(w);
    bios_show_cursor();
}

void start_editing(wn_window* w, dlg_edit* e) {
    // Only takes the marking off; the text is kept.
    if (e->editing) return;
    e->editing = 1;
    show(w, e, e->scroll, attr_normal());
}

// The beep of an impossible edit: the terminal bell.
void fault() { platform::console().bell(); }

}  // namespace

void edit_show_focus(wn_window* w, dlg_edit* e) {
    // With editing off, the next typed character replaces the text, while a cursor key keeps it.
    e->scroll = 0;
    e->cursor = 0;
    e->editing = 0;
    show(w, e, 0, attr_focus());
    place_cursor(w, e);
}

void edit_show_unfocus(wn_window* w, dlg_edit* e) {
    show(w, e, 0, attr_normal());
    bios_hide_cursor();
    e->editing = 0;
}

void edit_show_editing(wn_window* w, dlg_edit* e) {
    show(w, e, e->scroll, e->editing ? attr_normal() : attr_focus());
    place_cursor(w, e);
}

void edit_key(wn_window* w, dlg_edit* e, platform::Key k) {
    namespace sc = platform::scan;
    int len = len_of(e);
    int at = e->scroll + e->cursor;
    if (at > len) {  // an owner shortened the text under the cursor
        // With 3 characters left, width 10, scroll 5 and cursor 10, this gives cursor 3 and scroll
        // 0.
        e->cursor = i16(len < e->width ? len : e->width);
        e->scroll = i16(len - e->cursor);
        at = len;
    }
    if (k.ch >= 32) {
        if (!e->editing) {
            e->text[0] = 0;
            e->scroll = e->cursor = 0;
            e->editing = 1;
            // The code below inserts at these, so they must follow the cleared text.
            len = at = 0;
        }
        if (len >= e->max_len) {
            fault();
        } else {
            // Moves the tail with its terminator: putting c into "abd" at 2 moves two bytes. As
            // len is below max_len, the terminator lands at index 255 at most.
            std::memmove(e->text + at + 1, e->text + at, static_cast<size_t>(len - at + 1));
            e->text[at] = static_cast<char>(k.ch);
            if (e->cursor == e->width)
                ++e->scroll;
            else
                ++e->cursor;
        }
        edit_show_editing(w, e);
        return;
    }
    start_editing(w, e);
    // dlg_run hands over Tab and Enter before acting on them, so they end here without a beep.
    if (k.ch != 0 && k.ch != 8) {  // other control characters
        edit_show_editing(w, e);
        return;
    }
    // Needs scroll + cursor above 0, which both callers check; otherwise scroll would go negative.
    auto back_one = [&] {
        if (e->cursor > 0)
            --e->cursor;
        else
            --e->scroll;
    };
    switch (k.scan) {
        case sc::Backspace:
            if (len > 0 && at > 0) {
                back_one();
                at = e->scroll + e->cursor;
                // Here at names the character to remove, and the count takes in the terminator:
                // "abc" with the cursor at the end moves one byte and leaves "ab".
                std::memmove(e->text + at, e->text + at + 1, static_cast<size_t>(len - at));
            } else {
                fault();
            }
            break;
        case sc::Home:
            if (at > 0)
                e->scroll = e->cursor = 0;
            else
                fault();
            break;
        case sc::Left:
            if (len > 0 && at > 0)
                back_one();
            else
                fault();
            break;
        case sc::Right:
            if (at >= len) {
                fault();
            } else if (e->cursor == e->width) {
                ++e->scroll;
            } else {
                ++e->cursor;
            }
            break;
        case sc::End:
            if (at < len) {
                if (len > e->width) {
                    // Width 10 and 14 characters give scroll 4 and cursor 10, just after the last
                    // character.
                    e->scroll = i16(len - e->width);
                    e->cursor = e->width;
                } else {
                    e->scroll = 0;
                    e->cursor = i16(len);
                }
            } else {
                fault();
            }
            break;
        case sc::Del:
            if (at < len)
                std::memmove(e->text + at, e->text + at + 1, static_cast<size_t>(len - at));
            else
                fault();
            break;
        default: break;
    }
    edit_show_editing(w, e);
}

void edit_press(wn_window* w, dlg_edit* e, int inside_col) {
    int p = inside_col - e->col;
    // An offset equal to width is allowed, as the cursor may rest after the last shown character.
    if (p < 0 || p > e->width) return;
    // A press beyond the text leaves the cursor where it was. With scroll 4, a press 3 columns in
    // lands on index 7.
    if (e->scroll + p <= len_of(e)) e->cursor = i16(p);
    start_editing(w, e);
    edit_show_editing(w, e);
}
