// What a terminal shows after the bytes fed to it, read through libvterm
// (UTF-8, the alternate screen on): cells, cursor, cursor visibility,
// whether the alternate screen is on, and a row's text. Include it before
// <term.h>: its capability macros (bell, ...) would rewrite vterm's
// declarations.
#pragma once

#include <vterm.h>

#include <string>

namespace rig {

class VtermScreen {
public:
    VtermScreen(int rows, int cols) : rows_(rows), cols_(cols) {
        vt_ = vterm_new(rows, cols);
        vterm_set_utf8(vt_, 1);
        screen_ = vterm_obtain_screen(vt_);
        static const VTermScreenCallbacks cbs = [] {
            VTermScreenCallbacks c{};
            c.settermprop = [](VTermProp prop, VTermValue* val, void* user) {
                auto* self = static_cast<VtermScreen*>(user);
                if (prop == VTERM_PROP_ALTSCREEN) self->alt_ = val->boolean;
                if (prop == VTERM_PROP_CURSORVISIBLE) self->visible_ = val->boolean;
                return 1;
            };
            return c;
        }();
        vterm_screen_set_callbacks(screen_, &cbs, this);
        vterm_screen_enable_altscreen(screen_, 1);
        vterm_screen_reset(screen_, 1);
    }
    ~VtermScreen() { vterm_free(vt_); }
    VtermScreen(const VtermScreen&) = delete;
    VtermScreen& operator=(const VtermScreen&) = delete;

    void feed(const std::string& bytes) { vterm_input_write(vt_, bytes.data(), bytes.size()); }
    void resize(int rows, int cols) {
        rows_ = rows;
        cols_ = cols;
        vterm_set_size(vt_, rows, cols);
    }
    VTermScreenCell cell(int row, int col) const {
        VTermScreenCell c{};
        vterm_screen_get_cell(screen_, {row, col}, &c);
        return c;
    }
    uint32_t ch(int row, int col) const { return cell(row, col).chars[0]; }
    VTermPos cursor() const {
        VTermPos p{};
        vterm_state_get_cursorpos(vterm_obtain_state(vt_), &p);
        return p;
    }
    std::string row_text(int row) const {
        char buf[256] = {};
        size_t n = vterm_screen_get_text(screen_, buf, sizeof buf - 1, {row, row + 1, 0, cols_});
        return std::string(buf, n);
    }
    bool visible() const { return visible_; }
    bool alt() const { return alt_; }
    int rows() const { return rows_; }
    int cols() const { return cols_; }

private:
    int rows_, cols_;
    VTerm* vt_;
    VTermScreen* screen_;
    bool alt_ = false;
    bool visible_ = true;
};

}  // namespace rig
