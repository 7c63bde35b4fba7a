/*
 * Builds dialogs in memory and reads or changes their controls; nothing here draws, so a change to
 * a shown dialog needs a redraw by the caller. Each add function fills a record and puts it in the
 * next slot of the dialog's fixed array. The index it returns is the handle the other functions
 * take. They check it against the count, and those for one kind of control check the kind too, so
 * a wrong index changes nothing.
 */
#include <cstring>

#include "ui/dlg.h"
#include "ui/context.h"

bool& dlg_mark_cursor() { return ui::context().dlg.mark_cursor; }
platform::Key& dlg_last_key() { return ui::context().dlg.last_key; }

namespace {

// Clearing the array and copying at most N - 1 characters keeps a terminator at the end: a
// 45-character label in a 40-byte field is cut to 39. A null source gives an empty string.
template <size_t N>
void copy_text(char (&dst)[N], const char* src) {
    std::memset(dst, 0, N);
    if (src) std::strncpy(dst, src, N - 1);
}

int16_t i16(int v) { return static_cast<int16_t>(v); }

// A null dialog counts as full, so additions to it return -1 as well.
bool full(const dlg_dialog* d) { return !d || d->count >= kDlgMaxControls; }

template <typename T>
int add(dlg_dialog* d, T&& record) {
    if (full(d)) return -1;
    d->controls[d->count].v = std::forward<T>(record);
    return d->count++;
}

// The control at `index` when it is of kind T, else null.
template <typename T>
T* control(dlg_dialog* d, int index) {
    // The bound is count, not the array size, because unused slots hold a default button and would
    // pass as one.
    if (!d || index < 0 || index >= d->count) return nullptr;
    return d->controls[index].as<T>();
}
template <typename T>
const T* control(const dlg_dialog* d, int index) {
    if (!d || index < 0 || index >= d->count) return nullptr;
    return d->controls[index].as<T>();
}

void set_hit(dlg_toggle& it) {
    it.left = it.col;
    // The text starts three columns after the bracket mark, and the edge is inclusive: "Tabs" at
    // column 5 fills 8 to 11 and right is 12.
    it.right = i16(it.col + static_cast<int>(std::strlen(it.text)) + 3);
}

void set_hit(dlg_button& b) {
    b.top = b.row;
    b.bottom = i16(b.row + 2);
    b.left = b.col;
    b.right = i16(b.col + static_cast<int>(std::strlen(b.text)) + 1);
}

void move_to(int row, int col, int16_t& r, int16_t& c) {
    if (row >= 0) r = i16(row);
    if (col >= 0) c = i16(col);
}

}  // namespace

dlg_dialog* dlg_create(bool movable, bool modal) {
    auto* d = new dlg_dialog;
    d->movable = movable;
    d->modal = modal;
    return d;
}

int dlg_add_button(dlg_dialog* d, int row, int col, const char* text, int hot_index,
                   char accel, bool is_default) {
    dlg_button b;
    b.row = i16(row);
    b.col = i16(col);
    copy_text(b.text, text);
    b.hot_index = i16(hot_index);
    b.accel = accel;
    b.is_default = is_default;
    set_hit(b);
    return add(d, b);
}

int dlg_add_radio_group(dlg_dialog* d) { return add(d, dlg_radio_group{}); }

int dlg_add_radio_item(dlg_dialog* d, int index, int row, int col, const char* text,
                       bool selected) {
    dlg_radio_group* g = control<dlg_radio_group>(d, index);
    if (!g || g->count >= kDlgMaxRadioItems) return -1;
    // Counted before the loop below, so that loop clears the new item too before it is marked.
    int n = g->count++;
    dlg_radio_item& it = g->items[n];
    it = {};
    it.row = i16(row);
    it.col = i16(col);
    copy_text(it.text, text);
    set_hit(it);
    if (selected) {
        for (int i = 0; i < g->count; ++i) g->items[i].state = 0;
        it.state = 1;
        g->selected = g->current = i16(n);
    } else if (n == g->selected) {
        it.state = 1;  // the first item is selected until another is
    }
    return n;
}

int dlg_add_check_box(dlg_dialog* d, int row, int col, const char* text, bool state) {
    dlg_check_box c;
    c.row = i16(row);
    c.col = i16(col);
    copy_text(c.text, text);
    c.state = state;
    set_hit(c);
    return add(d, c);
}

int dlg_add_edit(dlg_dialog* d, int row, int col, const char* text, int max_len, int width) {
    if (full(d)) return -1;
    dlg_edit e;
    e.row = i16(row);
    e.col = i16(col);
    e.max_len = i16(max_len < 0 ? 0 : (max_len > kEditTextMax - 1 ? kEditTextMax - 1 : max_len));
    e.width = i16(width < 1 ? 1 : width);
    if (text) std::strncpy(e.text, text, static_cast<size_t>(e.max_len));
    e.scroll = 0;
    e.cursor = i16(static_cast<int>(std::strlen(e.text)));
    // The cursor starts after the last character. With width 10 and 14 characters, scroll becomes
    // 4 and cursor 10, which still add up to 14.
    if (e.cursor > e.width) {
        e.scroll = i16(e.cursor - e.width);
        e.cursor = e.width;
    }
    e.editing = 1;
    return add(d, e);
}

int dlg_add_list(dlg_dialog* d, int row, int col, int height, int width, dlg_draw_line draw_line) {
    if (full(d)) return -1;
    dlg_list l;
    l.row = i16(row);
    l.col = i16(col);
    l.height = i16(height < 1 ? 1 : height);
    l.width = i16(width < 1 ? 1 : width);
    l.draw_line = std::move(draw_line);
    return add(d, std::move(l));
}

void dlg_move_control(int row, int col, dlg_dialog* d, int index, int item) {
    if (!d || index < 0 || index >= d->count) return;
    // Buttons, radio items and check boxes store their mouse edges, so these must be set again or
    // clicks would hit the old place. Edit fields and lists store none.
    struct Mover {
        int row, col, item;
        void operator()(dlg_button& b) const {
            move_to(row, col, b.row, b.col);
            set_hit(b);
        }
        void operator()(dlg_radio_group& g) const {
            if (item < 0 || item >= g.count) return;
            move_to(row, col, g.items[item].row, g.items[item].col);
            set_hit(g.items[item]);
        }
        void operator()(dlg_check_box& c) const {
            move_to(row, col, c.row, c.col);
            set_hit(c);
        }
        void operator()(dlg_edit& e) const { move_to(row, col, e.row, e.col); }
        void operator()(dlg_list& l) const { move_to(row, col, l.row, l.col); }
    };
    std::visit(Mover{row, col, item}, d->controls[index].v);
}

void dlg_free(dlg_dialog* d) { delete d; }

void dlg_fit(dlg_dialog* d, int width, int height) {
    if (!d) return;
    int max_row = platform::screen().rows - height - 2;
    int max_col = platform::kCols - width - 2;
    // The upper limits go first, so a window too large for the screen ends at row 1, column 0.
    // With 25 rows and height 10 the lowest row is 13.
    if (d->row > max_row) d->row = i16(max_row);
    if (d->row < 1) d->row = 1;
    if (d->col > max_col) d->col = i16(max_col);
    if (d->col < 0) d->col = 0;
}

void dlg_radio_select(dlg_dialog* d, int index, int item) {
    dlg_radio_group* g = control<dlg_radio_group>(d, index);
    if (!g || item < 0 || item >= g->count) return;
    for (int i = 0; i < g->count; ++i) g->items[i].state = i == item;
    g->selected = g->current = i16(item);
}

int dlg_radio_selected(const dlg_dialog* d, int index) {
    const dlg_radio_group* g = control<dlg_radio_group>(d, index);
    // An empty group gives 0, not -1, since selected starts at 0.
    return g ? g->selected : -1;
}

void dlg_edit_set(dlg_dialog* d, int index, const char* text) {
    dlg_edit* e = control<dlg_edit>(d, index);
    if (!e) return;
    // strncpy adds no terminator when text is max_len long or longer, so the cleared buffer
    // supplies it.
    std::memset(e->text, 0, sizeof e->text);
    if (text) std::strncpy(e->text, text, static_cast<size_t>(e->max_len));
    e->scroll = 0;
    e->cursor = 0;
    e->editing = 0;
}

const char* dlg_edit_text(const dlg_dialog* d, int index) {
    const dlg_edit* e = control<dlg_edit>(d, index);
    // The pointer leads into the control, so it follows later edits and dies with the dialog; a
    // wrong index looks like an empty field.
    return e ? e->text : "";
}

void dlg_edit_mask(dlg_dialog* d, int index) {
    if (dlg_edit* e = control<dlg_edit>(d, index)) e->masked = 1;
}
