// The list box: owner-drawn lines in a frame with a scroll bar.
#include <algorithm>

#include "ui/dlg_internal.h"

namespace {

int16_t i16(int v) { return static_cast<int16_t>(v); }

// The state an ordinary (non-cursor-focused) line is drawn with.
int plain_state(const dlg_list* l, int view_row) {
    // With cursor marking off, lines without focus all get 0. With it on, 0 is kept for the cursor
    // line and the others get -1, so draw_line can tell them apart.
    if (!dlg_mark_cursor()) return 0;
    return view_row == l->cursor ? 0 : -1;
}

void draw_row(wn_window* w, dlg_list* l, int view_row, bool focused_cursor) {
    int line = l->top + view_row;
    // Rows past the last line are not touched, so whoever needs them empty has to blank them
    // first, as list_draw_lines does.
    if (line >= l->line_count || !l->draw_line) return;
    int state = focused_cursor && view_row == l->cursor ? 1 : plain_state(l, view_row);
    l->draw_line(w, l->row + 1 + view_row, l->col + 1, line, state);
}

void blank_row(wn_window* w, dlg_list* l, int view_row) {
    for (int c = 0; c < l->width; ++c) wn_putca(w, l->row + 1 + view_row, l->col + 1 + c, ' ', attr_normal());
}

// Scrolls the text area by one line (> 0 up) through the video scroll.
void scroll_view(wn_window* w, dlg_list* l, int lines) {
    // The video scroll is given screen positions, while the list's row and col count from the
    // window's inside, hence the added origin.
    int top = w->top() + l->row + 1, left = w->left() + l->col + 1;
    bios_scroll(top, left, top + l->height - 1, left + l->width - 1, lines, attr_normal());
}

}  // namespace

void list_draw(wn_window* w, dlg_list* l) {
    // Across, the list is frame, text, divider, bar, frame: with col 0 and width 20 the text takes
    // columns 1 to 20, the divider 21, the bar 22 and the right frame 23.
    int right = l->col + l->width + 3, bottom = l->row + l->height + 1;
    int div = l->col + l->width + 1, arrow = div + 1;
    dlg_box(w, l->row, l->col, bottom, right, false, attr_normal());
    // The T pieces replace frame cells, so they must follow dlg_box.
    wn_putca(w, l->row, div, 194, attr_normal());
    wn_putca(w, bottom, div, 193, attr_normal());
    for (int r = l->row + 1; r < bottom; ++r) {
        wn_putca(w, r, div, 179, attr_normal());
        wn_putca(w, r, arrow, ' ', attr_normal());
    }
    auto separator = [&](int r) {
        wn_putca(w, r, div, 195, attr_normal());
        wn_putca(w, r, arrow, 196, attr_normal());
        wn_putca(w, r, right, 180, attr_normal());
    };
    // These close off the arrow cells at view rows 1 and height - 2; at height 3 both fall on the
    // same row.
    if (l->height >= 3) {
        separator(l->row + 2);
        separator(l->row + l->height - 1);
    }
    // Lands on view row (height - 1) / 2, the same row list_bar takes as its middle. Change both
    // together.
    if (l->height >= 5) separator(l->row + (l->height - 1) / 2 + 1);
    wn_putca(w, l->row + 1, arrow, 30, attr_normal());
    wn_putca(w, l->row + l->height, arrow, 31, attr_normal());
    list_draw_lines(w, l, false);
}

void list_draw_lines(wn_window* w, dlg_list* l, bool focused) {
    for (int r = 0; r < l->height; ++r) {
        blank_row(w, l, r);
        draw_row(w, l, r, focused);
    }
}

void list_show_focus(wn_window* w, dlg_list* l, bool focused) { draw_row(w, l, l->cursor, focused); }

void list_key(wn_window* w, dlg_list* l, platform::Key k) {
    namespace sc = platform::scan;
    // Cursor keys come with character 0 or 0xE0. Keypad digits share their scan codes but carry a
    // character, so they are ignored.
    if (k.ch != 0 && k.ch != 0xE0) return;
    switch (k.scan) {
        case sc::Up:
        case sc::Left:
            if (l->cursor > 0) {
                draw_row(w, l, l->cursor, false);
                --l->cursor;
                draw_row(w, l, l->cursor, true);
            } else if (l->top > 0) {
                // draw_row works out the line from top, so top changes before drawing. The scroll
                // moves the other rows; just the new line and the one that lost the cursor are
                // redrawn.
                --l->top;
                scroll_view(w, l, -1);
                draw_row(w, l, 0, true);
                if (l->height > 1) draw_row(w, l, 1, false);
            }
            break;
        case sc::Down:
        case sc::Right:
            // Stops at the last line, so in a list shorter than its frame the cursor does not step
            // onto an empty row.
            if (l->current_line() >= l->line_count - 1) break;
            if (l->cursor < l->height - 1) {
                draw_row(w, l, l->cursor, false);
                ++l->cursor;
                draw_row(w, l, l->cursor, true);
            } else if (l->top + l->height < l->line_count) {
                ++l->top;
                scroll_view(w, l, 1);
                if (l->height > 1) draw_row(w, l, l->height - 2, false);
                draw_row(w, l, l->height - 1, true);
            }
            break;
        case sc::PgUp:
            if (l->top == 0) break;
            // With height 5, top 12 goes to 7 and top 3 goes to 0. The cursor keeps its view row.
            l->top = i16(l->top > l->height ? l->top - l->height : 0);
            list_draw_lines(w, l, true);
            break;
        case sc::PgDn:
            if (l->line_count - l->top <= l->height) break;
            // Stops with the last line at the bottom: 23 lines, height 5 and top 16 give 18, not
            // 21. The check above keeps the result from going negative.
            l->top = i16(std::min(l->top + l->height, l->line_count - l->height));
            list_draw_lines(w, l, true);
            break;
        case sc::Home:
            if (l->top > 0) {
                l->top = 0;
                list_draw_lines(w, l, true);
            }
            break;
        case sc::End:
            // A list shorter than its frame would get a negative top.
            if (l->line_count < l->height) break;
            l->top = i16(l->line_count - l->height);
            list_draw_lines(w, l, true);
            break;
        default: break;
    }
}

ListHit list_hit(const dlg_list* l, int row, int col) {
    int vr = row - l->row - 1;
    if (vr < 0 || vr >= l->height) return {};
    // A row below the last line still counts as a Line hit, so the caller must compare it with
    // line_count.
    if (col >= l->col + 1 && col <= l->col + l->width) return {ListHit::Line, vr};
    if (col > l->col + l->width && col <= l->col + l->width + 3) return {ListHit::Bar, vr};
    return {};
}

bool list_bar(wn_window* w, dlg_list* l, int vr) {
    int h = l->height;
    int old_top = l->top;
    bool more_below = l->top + h < l->line_count;
    int mid = (h - 1) / 2;  // view row of the middle separator
    // The outer two rows at each end step one line, the rows between them page, and the middle
    // does nothing. With height 9, rows 0-1 step up, 2-3 page up, 5-6 page down and 7-8 step down.
    // Below height 5 there are no page zones.
    if (vr <= 1) {
        if (l->top > 0) --l->top;
    } else if (vr >= h - 2) {
        if (more_below) ++l->top;
    } else if (h >= 5 && vr < mid) {
        if (l->top > 0) l->top = i16(l->top > h ? l->top - h : 0);
    } else if (h >= 5 && vr > mid) {
        if (more_below) l->top = i16(std::min(l->top + h, l->line_count - h));
    }
    if (l->top == old_top) return false;
    // The cursor keeps its row.
    list_draw_lines(w, l, true);
    return true;
}
