#include <cstring>

#include "ui/dlg.h"
#include "ui/context.h"

bool& dlg_mark_cursor() { return ui::context().dlg.mark_cursor; }
platform::Key& dlg_last_key() { return ui::context().dlg.last_key; }
DlgEditorHook& dlg_editor_hook() { return ui::context().dlg.editor; }

namespace {

template <size_t N>
void copy_text(char (&dst)[N], const char* src) {
    std::memset(dst, 0, N);
    if (src) std::strncpy(dst, src, N - 1);
}

int16_t i16(int v) { return static_cast<int16_t>(v); }

int add(dlg_dialog* d, int16_t kind, void* rec) {
    if (!d || d->count >= kDlgMaxControls) return -1;
    d->controls[d->count] = {kind, rec};
    return d->count++;
}

void set_toggle_hit(dlg_radio_item& it) {
    it.left = it.col;
    it.right = i16(it.col + static_cast<int>(std::strlen(it.text)) + 3);
}

void set_button_hit(dlg_button& b) {
    b.top = b.row;
    b.bottom = i16(b.row + 2);
    b.left = b.col;
    b.right = i16(b.col + static_cast<int>(std::strlen(b.text)) + 1);
}

}  // namespace

dlg_dialog* dlg_create(bool movable, bool modal) {
    auto* d = new dlg_dialog;
    d->movable = movable;
    d->modal = modal;
    return d;
}

int dlg_add_button(dlg_dialog* d, int row, int col, const char* text, int hot_index,
                   int alt_scan, bool is_default) {
    if (!d || d->count >= kDlgMaxControls) return -1;
    auto* b = new dlg_button;
    b->row = i16(row);
    b->col = i16(col);
    copy_text(b->text, text);
    b->hot_index = i16(hot_index);
    b->alt_scan = i16(alt_scan);
    b->is_default = is_default;
    set_button_hit(*b);
    return add(d, kDlgButton, b);
}

int dlg_add_radio_group(dlg_dialog* d) {
    if (!d || d->count >= kDlgMaxControls) return -1;
    return add(d, kDlgRadio, new dlg_radio_group);
}

int dlg_add_radio_item(dlg_dialog* d, int index, int row, int col, const char* text,
                       bool selected) {
    if (!d || index < 0 || index >= d->count || d->controls[index].kind != kDlgRadio) return -1;
    dlg_radio_group* g = d->controls[index].radio();
    if (g->count >= kDlgMaxRadioItems) return -1;
    auto* it = new dlg_radio_item;
    it->row = i16(row);
    it->col = i16(col);
    copy_text(it->text, text);
    set_toggle_hit(*it);
    int n = g->count++;
    g->items[n] = it;
    if (selected) {
        for (int i = 0; i < g->count; ++i) g->items[i]->state = 0;
        it->state = 1;
        g->selected = g->current = i16(n);
    } else if (n == g->selected) {
        it->state = 1;  // the first item is selected until another is
    }
    return n;
}

int dlg_add_check_box(dlg_dialog* d, int row, int col, const char* text, bool state) {
    if (!d || d->count >= kDlgMaxControls) return -1;
    auto* c = new dlg_check_box;
    c->row = i16(row);
    c->col = i16(col);
    copy_text(c->text, text);
    c->state = state;
    set_toggle_hit(*c);
    return add(d, kDlgCheck, c);
}

int dlg_add_edit(dlg_dialog* d, int row, int col, const char* text, int max_len, int width) {
    if (!d || d->count >= kDlgMaxControls) return -1;
    auto* e = new dlg_edit;
    e->row = i16(row);
    e->col = i16(col);
    e->max_len = i16(max_len < 0 ? 0 : (max_len > kEditTextMax - 1 ? kEditTextMax - 1 : max_len));
    e->width = i16(width < 1 ? 1 : width);
    if (text) std::strncpy(e->text, text, static_cast<size_t>(e->max_len));
    e->scroll = 0;
    e->cursor = i16(static_cast<int>(std::strlen(e->text)));
    if (e->cursor > e->width) {
        e->scroll = i16(e->cursor - e->width);
        e->cursor = e->width;
    }
    e->editing = 1;
    return add(d, kDlgEdit, e);
}

int dlg_add_list(dlg_dialog* d, int row, int col, int height, int width, dlg_draw_line draw_line) {
    if (!d || d->count >= kDlgMaxControls) return -1;
    auto* l = new dlg_list;
    l->row = i16(row);
    l->col = i16(col);
    l->height = i16(height < 1 ? 1 : height);
    l->width = i16(width < 1 ? 1 : width);
    l->draw_line = std::move(draw_line);
    return add(d, kDlgList, l);
}

void dlg_move_control(int row, int col, dlg_dialog* d, int index, int item) {
    if (!d || index < 0 || index >= d->count) return;
    dlg_control& c = d->controls[index];
    auto move = [&](int16_t& r, int16_t& cl) {
        if (row >= 0) r = i16(row);
        if (col >= 0) cl = i16(col);
    };
    switch (c.kind) {
        case kDlgButton:
            move(c.button()->row, c.button()->col);
            set_button_hit(*c.button());
            break;
        case kDlgRadio: {
            dlg_radio_group* g = c.radio();
            if (item < 0 || item >= g->count) return;
            move(g->items[item]->row, g->items[item]->col);
            set_toggle_hit(*g->items[item]);
            break;
        }
        case kDlgCheck:
            move(c.check()->row, c.check()->col);
            set_toggle_hit(*c.check());
            break;
        case kDlgEdit: move(c.edit()->row, c.edit()->col); break;
        case kDlgList: move(c.list()->row, c.list()->col); break;
        default: break;
    }
}

void dlg_free(dlg_dialog* d) {
    if (!d) return;
    for (int i = 0; i < d->count; ++i) {
        dlg_control& c = d->controls[i];
        switch (c.kind) {
            case kDlgButton: delete c.button(); break;
            case kDlgRadio:
                for (int k = 0; k < c.radio()->count; ++k) delete c.radio()->items[k];
                delete c.radio();
                break;
            case kDlgCheck: delete c.check(); break;
            case kDlgEdit: delete c.edit(); break;
            case kDlgList: delete c.list(); break;
            default: break;
        }
    }
    delete d;
}

void dlg_fit(dlg_dialog* d, int width, int height) {
    if (!d) return;
    int max_row = platform::screen().rows - height - 2;
    int max_col = platform::kCols - width - 2;
    if (d->row > max_row) d->row = i16(max_row);
    if (d->row < 1) d->row = 1;
    if (d->col > max_col) d->col = i16(max_col);
    if (d->col < 0) d->col = 0;
}

void dlg_radio_select(dlg_dialog* d, int index, int item) {
    if (!d || index < 0 || index >= d->count || d->controls[index].kind != kDlgRadio) return;
    dlg_radio_group* g = d->controls[index].radio();
    if (item < 0 || item >= g->count) return;
    for (int i = 0; i < g->count; ++i) g->items[i]->state = i == item;
    g->selected = g->current = i16(item);
}

int dlg_radio_selected(const dlg_dialog* d, int index) {
    if (!d || index < 0 || index >= d->count || d->controls[index].kind != kDlgRadio) return -1;
    return d->controls[index].radio()->selected;
}

void dlg_edit_set(dlg_dialog* d, int index, const char* text) {
    if (!d || index < 0 || index >= d->count || d->controls[index].kind != kDlgEdit) return;
    dlg_edit* e = d->controls[index].edit();
    std::memset(e->text, 0, sizeof e->text);
    if (text) std::strncpy(e->text, text, static_cast<size_t>(e->max_len));
    e->scroll = 0;
    e->cursor = 0;
    e->editing = 0;
}

const char* dlg_edit_text(const dlg_dialog* d, int index) {
    if (!d || index < 0 || index >= d->count || d->controls[index].kind != kDlgEdit) return "";
    return d->controls[index].edit()->text;
}
