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

void button_text(wn_window* w, const dlg_button* b, bool focused) {
    wn_putsa(w, b->row + 1, b->col + 1, b->text, focused ? attr_focus() : attr_normal());
    int len = static_cast<int>(std::strlen(b->text));
    if (!focused && b->hot_index >= 0 && b->hot_index < len)
        wn_putca(w, b->row + 1, b->col + 1 + b->hot_index,
                 static_cast<uint8_t>(b->text[b->hot_index]), attr_hot());
}

void button_full(wn_window* w, const dlg_button* b, bool focused) {
    int len = static_cast<int>(std::strlen(b->text));
    dlg_box(w, b->row, b->col, b->row + 2, b->col + len + 1, b->is_default, attr_normal());
    button_text(w, b, focused);
}

void toggle(wn_window* w, const dlg_radio_item* it, bool radio, bool focused) {
    char glyph[4] = {radio ? '(' : '[', ' ', radio ? ')' : ']', 0};
    if (it->state) glyph[1] = radio ? '\a' : 'X';
    wn_putsa(w, it->row, it->col, glyph, attr_normal());
    wn_putsa(w, it->row, it->col + 3, it->text, focused ? attr_focus() : attr_normal());
}

void radio_group(wn_window* w, const dlg_radio_group* g, bool focused) {
    for (int i = 0; i < g->count; ++i) toggle(w, g->items[i], true, focused && i == g->current);
}

}  // namespace

void dlg_draw(wn_window* w, dlg_dialog* d) {
    if (!w || !d) return;
    MouseOff off;
    for (int i = 0; i < d->count; ++i) {
        const dlg_control& c = d->controls[i];
        switch (c.kind) {
            case kDlgButton: button_full(w, c.button(), false); break;
            case kDlgRadio: radio_group(w, c.radio(), false); break;
            case kDlgCheck: toggle(w, c.check(), false, false); break;
            case kDlgEdit: {
                dlg_edit* e = c.edit();
                char buf[kEditTextMax + 1];
                std::snprintf(buf, sizeof buf, "%-*.*s", e->width + 1, e->width, e->text);
                wn_putsa(w, e->row, e->col, buf, attr_normal());
                break;
            }
            case kDlgList: list_draw(w, c.list()); break;
            default: break;
        }
    }
}

void dlg_draw_control(wn_window* w, dlg_dialog* d, int index, bool focused) {
    if (!w || !d || index < 0 || index >= d->count) return;
    MouseOff off;
    const dlg_control& c = d->controls[index];
    switch (c.kind) {
        case kDlgButton: button_text(w, c.button(), focused); break;
        case kDlgRadio: {
            dlg_radio_group* g = c.radio();
            if (!focused) g->current = g->selected;
            radio_group(w, g, focused);
            break;
        }
        case kDlgCheck: toggle(w, c.check(), false, focused); break;
        case kDlgEdit:
            if (focused)
                edit_show_focus(w, c.edit());
            else
                edit_show_unfocus(w, c.edit());
            break;
        case kDlgList: list_show_focus(w, c.list(), focused); break;
        default: break;
    }
}
