/*
 * Paints controls into a window through two visitors. DrawWhole shows a complete control without
 * focus; DrawFocus repaints only what changes with the focus, so dlg_draw must come first or
 * button boxes are missing. DrawFocus also changes control state: a radio group's focus mark and
 * an edit field's view. The mouse pointer is hidden during both.
 */
#include <cstdio>
#include <cstring>

#include "ui/dlg_internal.h"

void dlg_box(wn_window* w, int top, int left, int bottom, int right, bool dbl, uint8_t attr) {
    uint8_t tl = dbl ? 201 : 218, tr = dbl ? 187 : 191, bl = dbl ? 200 : 192,
            br = dbl ? 188 : 217, hz = dbl ? 205 : 196, vt = dbl ? 186 : 179;
    wn_putca(w, top, left, tl, attr);
    wn_putca(w, top, right, tr, attr);
    wn_putca(w, bottom, left, bl, attr);
    wn_putca(w, bottom, right, br, attr);
    for (int c = left + 1; c < right; ++c) {
        wn_putca(w, top, c, hz, attr);
        wn_putca(w, bottom, c, hz, attr);
    }
    for (int r = top + 1; r < bottom; ++r) {
        wn_putca(w, r, left, vt, attr);
        wn_putca(w, r, right, vt, attr);
    }
}

namespace {

void button_text(wn_window* w, const dlg_button& b, bool focused) {
    wn_putsa(w, b.row + 1, b.col + 1, b.text, focused ? attr_focus() : attr_normal());
    int len = static_cast<int>(std::strlen(b.text));
    // The hot letter is painted over the plain text, and only without focus, so the focus bar
    // keeps one colour. An index of -1 or past the end marks no letter.
    if (!focused && b.hot_index >= 0 && b.hot_index < len)
        wn_putca(w, b.row + 1, b.col + 1 + b.hot_index,
                 static_cast<uint8_t>(b.text[b.hot_index]), attr_hot());
}

void toggle(wn_window* w, const dlg_toggle& it, bool radio, bool focused) {
    char glyph[4] = {radio ? '(' : '[', ' ', radio ? ')' : ']', 0};
    // '\a' is character 7, the bullet of the PC character set.
    if (it.state) glyph[1] = radio ? '\a' : 'X';
    wn_putsa(w, it.row, it.col, glyph, attr_normal());
    wn_putsa(w, it.row, it.col + 3, it.text, focused ? attr_focus() : attr_normal());
}

void radio_group(wn_window* w, const dlg_radio_group& g, bool focused) {
    for (int i = 0; i < g.count; ++i) toggle(w, g.items[i], true, focused && i == g.current);
}

// A whole control as the dialog first shows it, nothing focused.
struct DrawWhole {
    wn_window* w;
    void operator()(const dlg_button& b) const {
        int len = static_cast<int>(std::strlen(b.text));
        // The right side must agree with set_hit in dlg_build.cpp: "Ok" at column 10 puts it at
        // 13.
        dlg_box(w, b.row, b.col, b.row + 2, b.col + len + 1, b.is_default, attr_normal());
        button_text(w, b, false);
    }
    void operator()(const dlg_radio_group& g) const { radio_group(w, g, false); }
    void operator()(const dlg_check_box& c) const { toggle(w, c, false, false); }
    void operator()(const dlg_edit& e) const {
        char buf[kEditTextMax + 1];
        char stars[kEditTextMax];
        const char* shown = e.text;
        if (e.masked) {
            const size_t n = std::strlen(e.text);
            std::memset(stars, '*', n);
            stars[n] = 0;
            shown = stars;
        }
        // Shows the text from its first character whatever the scroll, cut to width and padded by
        // at least one cell for the cursor: width 10 gives 11 cells.
        std::snprintf(buf, sizeof buf, "%-*.*s", e.width + 1, e.width, shown);
        wn_putsa(w, e.row, e.col, buf, attr_normal());
    }
    void operator()(dlg_list& l) const { list_draw(w, &l); }
};

// The part of a control that shows whether it has the focus.
struct DrawFocus {
    wn_window* w;
    bool focused;
    void operator()(const dlg_button& b) const { button_text(w, b, focused); }
    void operator()(dlg_radio_group& g) const {
        // Holding the mouse over an item moves current without choosing it; when the focus leaves,
        // the mark returns to the chosen item.
        if (!focused) g.current = g.selected;
        radio_group(w, g, focused);
    }
    void operator()(const dlg_check_box& c) const { toggle(w, c, false, focused); }
    // Gaining the focus resets the field to its start with the whole text marked, so a redraw in
    // mid-edit goes through edit_show_editing instead.
    void operator()(dlg_edit& e) const {
        if (focused)
            edit_show_focus(w, &e);
        else
            edit_show_unfocus(w, &e);
    }
    void operator()(dlg_list& l) const { list_show_focus(w, &l, focused); }
};

}  // namespace

void dlg_draw(wn_window* w, dlg_dialog* d) {
    if (!w || !d) return;
    MouseOff off;
    for (int i = 0; i < d->count; ++i) std::visit(DrawWhole{w}, d->controls[i].v);
}

void dlg_draw_control(wn_window* w, dlg_dialog* d, int index, bool focused) {
    if (!w || !d || index < 0 || index >= d->count) return;
    MouseOff off;
    std::visit(DrawFocus{w, focused}, d->controls[index].v);
}
