/*
 * Keeps a stack of text windows on one shared cell screen, where a window draws directly and holds
 * a copy of the cells it covered. Opening saves those cells before drawing; closing or moving puts
 * them back, either on the screen or into the buffer of a window opened later over the same spot.
 * The stack in the UI context owns the windows, and callers hold plain pointers that end with
 * wn_close. The bios functions work on the same screen without regard to windows, apart from the
 * mode number, which is merely stored.
 */
#include "ui/wn.h"
#include "ui/context.h"

#include "platform/console.h"

#include <algorithm>
#include <cstring>
#include <memory>

using platform::Cell;
using platform::screen;

namespace {

WindowKit& kit() { return ui::context().kit; }

// Tests the outer rectangle, border included, with the far edges excluded: a window at row 5 with
// outer height 9 covers rows 5 to 13.
bool contains(const wn_window& w, int r, int c) {
    return r >= w.row && r < w.row + w.outer_height() && c >= w.col &&
           c < w.col + w.outer_width();
}

// Valid only for a cell that contains() accepts. For a window at (5, 20) with outer width 40, cell
// (7, 23) is 2 * 40 + 3 = 83.
size_t saved_index(const wn_window& w, int r, int c) {
    return static_cast<size_t>((r - w.row) * w.outer_width() + (c - w.col));
}

void save_under(wn_window& w) {
    auto& s = screen();
    w.saved.resize(static_cast<size_t>(w.outer_width() * w.outer_height()));
    for (int r = 0; r < w.outer_height(); ++r)
        for (int c = 0; c < w.outer_width(); ++c)
            w.saved[static_cast<size_t>(r * w.outer_width() + c)] = s.at(w.row + r, w.col + c);
}

void draw_border(wn_window& w) {
    if (!w.bordered) return;
    auto& s = screen();
    const uint8_t* f = kit().frame;
    // The height and width are inside sizes, so the far border lies one past them: row 5 with
    // height 7 puts the bottom at row 13.
    int bottom = w.row + w.height + 1, right = w.col + w.width + 1;
    uint8_t a = w.border_attr;
    s.put(w.row, w.col, {f[0], a});
    s.put(w.row, right, {f[1], a});
    s.put(bottom, w.col, {f[4], a});
    s.put(bottom, right, {f[5], a});
    for (int c = w.col + 1; c < right; ++c) {
        s.put(w.row, c, {f[2], a});
        s.put(bottom, c, {f[2], a});
    }
    for (int r = w.row + 1; r < bottom; ++r) {
        s.put(r, w.col, {f[3], a});
        s.put(r, right, {f[3], a});
    }
}

void clear_inside(wn_window& w) {
    auto& s = screen();
    for (int r = 0; r < w.height; ++r)
        for (int c = 0; c < w.width; ++c) s.put(w.top() + r, w.left() + c, {' ', w.attr});
}

// Compares addresses without reading through w, so null gives -1, and callers use that to ignore
// windows that are not on the stack.
int index_of(const wn_window* w) {
    auto& st = kit().stack;
    for (size_t i = 0; i < st.size(); ++i)
        if (st[i].get() == w) return static_cast<int>(i);
    return -1;
}

// Puts a window's saved cells back. Where a window opened later covers a
// cell, that window's own save buffer holds what this one covered, so the
// saved cell goes there instead of to the screen; closing out of order then
// leaves the screen as if the windows had closed in order.
void restore_under(const wn_window& w, int idx) {
    auto& s = screen();
    auto& st = kit().stack;
    for (int r = 0; r < w.outer_height(); ++r) {
        for (int c = 0; c < w.outer_width(); ++c) {
            int sr = w.row + r, sc = w.col + c;
            const Cell& cell = w.saved[static_cast<size_t>(r * w.outer_width() + c)];
            wn_window* above = nullptr;
            // The search goes upward from idx and stops at the nearest covering window, not the
            // topmost. With A, B and C stacked on one cell, closing A hands its cell to B, and B
            // passes it to C if B closes next.
            for (size_t i = static_cast<size_t>(idx) + 1; i < st.size(); ++i) {
                if (contains(*st[i], sr, sc)) {
                    above = st[i].get();
                    break;
                }
            }
            if (above)
                above->saved[saved_index(*above, sr, sc)] = cell;
            else
                s.put(sr, sc, cell);
        }
    }
}

bool fits(int row, int col, int ow, int oh) {
    return row >= 0 && col >= 0 && ow > 0 && oh > 0 && row + oh <= screen().rows &&
           col + ow <= platform::kCols;
}

}  // namespace

// The border counts towards the fit: on 25 rows the largest bordered window is 78 by 23 inside,
// while a borderless one may be 80 by 25.
wn_window* wn_popup(int page, int row, int col, int width, int height, uint8_t attr,
                    uint8_t border_attr) {
    bool bordered = page < kBorderless;
    int extra = bordered ? 2 : 0;
    if (width <= 0 || height <= 0 || !fits(row, col, width + extra, height + extra)) return nullptr;
    auto w = std::make_unique<wn_window>();
    w->row = row;
    w->col = col;
    w->width = width;
    w->height = height;
    w->bordered = bordered;
    w->attr = attr;
    w->border_attr = border_attr;
    // Must come before the drawing, or the buffer would hold the window's own frame instead of
    // what lay beneath.
    save_under(*w);
    draw_border(*w);
    clear_inside(*w);
    wn_window* raw = w.get();
    // The stack holds pointers, so raw stays valid when the vector grows; it ends when wn_close
    // erases the entry.
    kit().stack.push_back(std::move(w));
    return raw;
}

// The erase frees w, so the restore and the check of the active window both have to come before
// it.
void wn_close(wn_window* w) {
    int idx = index_of(w);
    if (idx < 0) return;
    restore_under(*w, idx);
    if (kit().active == w) kit().active = nullptr;
    kit().stack.erase(kit().stack.begin() + idx);
}

int wn_open_count() { return static_cast<int>(kit().stack.size()); }

// Taking the last window each time means nothing lies above it, so its saved cells go straight to
// the screen.
void wn_close_all() {
    while (!kit().stack.empty()) wn_close(kit().stack.back().get());
}

void wn_titlea(wn_window* w, const char* title, uint8_t attr) {
    if (!w || !w->bordered || !title) return;
    int span = w->width;  // the top border between the corners
    int len = std::min(static_cast<int>(std::strlen(title)), span);
    // An odd remainder goes to the right: a 7-character title in a width of 38 leaves 31 cells, 15
    // of them before it.
    int start = w->col + 1 + (span - len) / 2;
    for (int i = 0; i < len; ++i)
        screen().put(w->row, start + i, {static_cast<uint8_t>(title[i]), attr});
}

void wn_putsa(wn_window* w, int row, int col, const char* text, uint8_t attr) {
    if (!w || !text || row < 0 || row >= w->height) return;
    auto& s = screen();
    for (int i = 0; text[i]; ++i) {
        int c = col + i;
        if (c >= w->width) break;
        // Text that starts left of the inside loses its head but still shows the rest: at col -2
        // the first two characters are skipped.
        if (c < 0) continue;
        s.put(w->top() + row, w->left() + c, {static_cast<uint8_t>(text[i]), attr});
    }
}

void wn_puts(wn_window* w, int row, int col, const char* text) {
    if (w) wn_putsa(w, row, col, text, w->attr);
}

void wn_putca(wn_window* w, int row, int col, uint8_t ch, uint8_t attr) {
    if (!w || row < 0 || row >= w->height || col < 0 || col >= w->width) return;
    screen().put(w->top() + row, w->left() + col, {ch, attr});
}

// Out-of-range positions are pulled to the nearest inside cell. Without sync the screen cursor
// stays put until wn_fixcsr is called.
void wn_locate(wn_window* w, int row, int col) {
    if (!w) return;
    w->cur_row = std::clamp(row, 0, w->height - 1);
    w->cur_col = std::clamp(col, 0, w->width - 1);
    if (w->sync) wn_fixcsr(w);
}

void wn_fixcsr(wn_window* w) {
    if (!w) return;
    screen().set_cursor(w->top() + w->cur_row, w->left() + w->cur_col);
}

bool wn_move(wn_window* w, int row, int col) {
    int idx = index_of(w);
    if (idx < 0) return false;
    if (row == w->row && col == w->col) return true;
    // Checked before anything is touched, so a refused move leaves both the screen and the window
    // as they were.
    if (!fits(row, col, w->outer_width(), w->outer_height())) return false;
    auto& s = screen();
    // Take the window's face, put back what it covered, then lay it down at
    // the new place over a fresh save of what lies there.
    std::vector<Cell> face(w->saved.size());
    for (int r = 0; r < w->outer_height(); ++r)
        for (int c = 0; c < w->outer_width(); ++c)
            face[static_cast<size_t>(r * w->outer_width() + c)] = s.at(w->row + r, w->col + c);
    // restore_under needs the old row, col and saved cells, so it runs before they change. It also
    // clears the old face away, which save_under would otherwise pick up where the old and new
    // places overlap.
    restore_under(*w, idx);
    w->row = row;
    w->col = col;
    save_under(*w);
    for (int r = 0; r < w->outer_height(); ++r)
        for (int c = 0; c < w->outer_width(); ++c)
            s.put(row + r, col + c, face[static_cast<size_t>(r * w->outer_width() + c)]);
    // The active window takes the cursor along even when its sync is off.
    if (w->sync || kit().active == w) wn_fixcsr(w);
    return true;
}

void wn_clr(wn_window* w) {
    if (!w) return;
    clear_inside(*w);
    w->cur_row = w->cur_col = 0;
    if (w->sync) wn_fixcsr(w);
}

// The saved cells and the logical cursor are left alone, so a later close still restores what lay
// beneath.
void wn_repaint(wn_window* w, uint8_t attr, uint8_t border_attr) {
    if (!w) return;
    w->attr = attr;
    w->border_attr = border_attr;
    draw_border(*w);
    clear_inside(*w);
}

void wn_delrow(wn_window* w, int row) {
    if (!w || row < 0 || row >= w->height) return;
    // On the last row the rectangle is one row high, and bios_scroll then simply clears it.
    bios_scroll(w->top() + row, w->left(), w->top() + w->height - 1, w->left() + w->width - 1, 1,
                w->attr);
}

// Affects later output only; cells already drawn keep their attribute until wn_clr or wn_repaint.
void wn_natrib(wn_window* w, uint8_t attr) {
    if (w) w->attr = attr;
}
void wn_wrap(wn_window* w, bool on) {
    if (w) w->wrap = on;
}
void wn_sync(wn_window* w, bool on) {
    if (w) w->sync = on;
}
void wn_scroll(wn_window* w, bool on) {
    if (w) w->scroll = on;
}

void wn_activate(wn_window* w) {
    if (index_of(w) < 0) return;
    kit().active = w;
    if (w->sync) wn_fixcsr(w);
}

wn_window* wn_active() { return kit().active; }

// The caller owns the result and releases it through wn_restore, which also accepts the null
// returned for a rectangle that does not fit.
wn_region* wn_grab(int row, int col, int width, int height) {
    if (!fits(row, col, width, height)) return nullptr;
    auto* g = new wn_region{row, col, width, height, {}};
    g->cells.reserve(static_cast<size_t>(width * height));
    for (int r = 0; r < height; ++r)
        for (int c = 0; c < width; ++c) g->cells.push_back(screen().at(row + r, col + c));
    return g;
}

// Frees the region, so it can be used once. The cells go straight to the screen, over any window
// now lying there.
void wn_restore(wn_region* g) {
    if (!g) return;
    for (int r = 0; r < g->height; ++r)
        for (int c = 0; c < g->width; ++c)
            screen().put(g->row + r, g->col + c, g->cells[static_cast<size_t>(r * g->width + c)]);
    delete g;
}

void wn_begin() {
    WindowKit& k = kit();
    // Copies the whole screen object; a second call before wn_end replaces the first copy.
    k.start_screen = std::make_unique<platform::Screen>(screen());
    k.begun = true;
}

void wn_end() {
    WindowKit& k = kit();
    if (!k.begun) return;
    auto& s = screen();
    s = *k.start_screen;
    s.mark_all_dirty();
    k.begun = false;
    k.start_screen.reset();
}

void wn_frame_chars(uint8_t tl, uint8_t tr, uint8_t hz, uint8_t vt, uint8_t bl, uint8_t br) {
    uint8_t* f = kit().frame;
    f[0] = tl;
    f[1] = tr;
    f[2] = hz;
    f[3] = vt;
    f[4] = bl;
    f[5] = br;
}

// The column count is ignored. Open windows are neither moved nor resized.
void wn_set_screen(int rows, int) {
    auto& s = screen();
    s.rows = std::clamp(rows, 25, platform::kMaxRows);
    s.mark_all_dirty();
}

void bios_write_n(int row, int col, uint8_t ch, uint8_t attr, int n) {
    for (int i = 0; i < n && col + i < platform::kCols; ++i) screen().put(row, col + i, {ch, attr});
}

void bios_set_cursor(int row, int col) { screen().set_cursor(row, col); }

void bios_get_cursor(int* row, int* col) {
    if (row) *row = screen().cursor_row;
    if (col) *col = screen().cursor_col;
}

void bios_set_cursor_shape(uint8_t start, uint8_t end) { screen().set_cursor_shape(start, end); }

void bios_get_cursor_shape(uint8_t* start, uint8_t* end) {
    if (start) *start = screen().cursor_start;
    if (end) *end = screen().cursor_end;
}

// Hiding overwrites the shape, so a caller that wants the earlier one back must read it first, as
// dos_shell does.
void bios_hide_cursor() { bios_set_cursor_shape(kCursorHidden, 0); }
void bios_show_cursor() { bios_set_cursor_shape(6, 12); }

void bios_scroll(int top, int left, int bottom, int right, int lines, uint8_t attr) {
    auto& s = screen();
    top = std::max(top, 0);
    left = std::max(left, 0);
    bottom = std::min(bottom, s.rows - 1);
    right = std::min(right, platform::kCols - 1);
    if (top > bottom || left > right) return;
    int h = bottom - top + 1;
    // Shifting by the clipped height or more leaves no old row, so this is the same as clearing.
    if (lines == 0 || lines >= h || -lines >= h) {
        for (int r = top; r <= bottom; ++r)
            for (int c = left; c <= right; ++c) s.put(r, c, {' ', attr});
        return;
    }
    if (lines > 0) {
        for (int r = top; r <= bottom; ++r)
            for (int c = left; c <= right; ++c)
                s.put(r, c, r + lines <= bottom ? s.at(r + lines, c) : Cell{' ', attr});
    } else {
        int n = -lines;
        // Scrolling down takes its rows from above, so the order is reversed for the same reason.
        for (int r = bottom; r >= top; --r)
            for (int c = left; c <= right; ++c)
                s.put(r, c, r - n >= top ? s.at(r - n, c) : Cell{' ', attr});
    }
}

int bios_get_mode() { return kit().mode; }
// Stores the number for bios_get_mode and leaves the cells and the row count unchanged.
void bios_set_mode(int mode) { kit().mode = mode; }
int bios_equipment_video() { return platform::console().shows_color() ? 2 : 3; }

bool wn_drop_unseen_key() {
    platform::Console& con = platform::console();
    // The size is tested first, so on a large enough terminal the key stays waiting for the
    // caller. One call drops one key at most.
    if (!con.too_small() || !con.key_waiting()) return false;
    con.read_key();
    return true;
}
