/*
 * Writes short texts into the status area and runs the error, notice and warning boxes. Each box
 * fills a DlgSpec with its size, place and draw callback, then passes it with a dialog to
 * dlg_run_dialog. The error and warning dialogs stay in the UI context, while a notice builds its
 * own and frees it. The error dialog holds the remembered position: the other boxes start from it,
 * and the warning box copies its own back.
 */
#include "ui/msg.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "settings/views.h"
#include "ui/dlg_internal.h"
#include "ui/context.h"
#include "ui/dlg_runner.h"

namespace {

constexpr int kConfirmOk = 0, kConfirmCancel = 1;  // the Warning box's buttons
constexpr int kBoxHeight = 7;
constexpr int kMinWidth = 38;
constexpr int kMaxWidth = 78;  // the widest window the screen holds

int text_len(const char* t) { return t ? static_cast<int>(std::strlen(t)) : 0; }

// A remembered row that still leaves room for the whole box.
int box_row(const dlg_dialog* d) {
    // With 25 rows the limit is 25 - 7 - 2 = 16, so a remembered row 20 gives 16; the stored row
    // is not changed.
    return std::clamp<int>(d->row, 1, platform::screen().rows - kBoxHeight - 2);
}

}  // namespace

void msg_build() {
    MsgState& m = ui::context().msg;
    // The reference is to the pointer kept in the context, so the assignment stores the dialog
    // there and a repeated call builds nothing.
    if (dlg_dialog*& e = m.error.get(); !e) {
        e = dlg_create(true, true);
        dlg_add_button(e, 4, 15, "  Ok  ", 2, 'O', true);
        e->row = 5;
        e->col = 20;
    }
    if (dlg_dialog*& c = m.confirm.get(); !c) {
        c = dlg_create(true, true);
        dlg_add_button(c, 4, 10, "  Ok  ", 2, 'O', true);
        dlg_add_button(c, 4, 20, "Cancel", 0, 'C', false);
    }
}

dlg_dialog* msg_error_dialog() {
    msg_build();
    return ui::context().msg.error.get();
}

dlg_dialog* msg_confirm_dialog() {
    msg_build();
    return ui::context().msg.confirm.get();
}

void status_message(const char* text) {
    MouseOff off;
    bios_write_n(0, kStatusCol, ' ', attr_bar(), kStatusWidth);
    // Null text counts as length 0, which leaves the area blank.
    int n = std::min(text_len(text), kStatusWidth);
    for (int i = 0; i < n; ++i)
        bios_write_n(0, kStatusCol + i, static_cast<uint8_t>(text[i]), attr_bar(), 1);
    dlg_scroll_note_clear();
}

void msg_error(const char* text) { msg_error_detail(text, nullptr); }

void msg_error_detail(const char* text, const char* detail) {
    dlg_dialog* d = msg_error_dialog();
    int len = text_len(text);
    int detail_len = std::min(text_len(detail), kMaxWidth - 4);
    DlgSpec s;
    // A 40-character text with a 60-character detail gives width 64 and column 7.
    s.width = std::clamp(std::max(len, detail_len) + 4, kMinWidth, kMaxWidth);
    s.height = kBoxHeight;
    s.title = " Error ";
    s.row = box_row(d);
    s.col = (78 - s.width) / 2;
    s.focus = 0;
    s.draw = [&](wn_window* w) {
        if (text) wn_putsa(w, 2, s.width / 2 - len / 2, text, attr_normal());
        if (detail_len > 0) {
            std::string cut(detail, static_cast<size_t>(detail_len));
            wn_putsa(w, 3, s.width / 2 - detail_len / 2, cut.c_str(), attr_normal());
        }
        // The button was added at column 15, which centres it only at width 38; width 64 needs 28.
        dlg_move_control(-1, s.width / 2 - 4, d, 0, 0);
    };
    dlg_run_dialog(d, s);
}

void msg_notice(const char* title, const std::vector<std::string>& lines) {
    if (lines.empty()) return;
    const size_t n = std::min(lines.size(), static_cast<size_t>(kNoticeLines));
    int widest = 0;
    for (size_t i = 0; i < n; ++i) widest = std::max(widest, static_cast<int>(lines[i].size()));
    DlgSpec s;
    s.width = std::clamp(widest + 4, kMinWidth, kMaxWidth);
    s.height = static_cast<int>(n) + 5;  // the lines from row 1, a blank row, Ok
    s.title = title;
    s.row = std::clamp<int>(msg_error_dialog()->row, 1, platform::screen().rows - s.height - 2);
    s.col = (78 - s.width) / 2;
    s.focus = 0;
    s.draw = [&](wn_window* w) {
        for (size_t i = 0; i < n; ++i) {
            const std::string cut = lines[i].substr(0, static_cast<size_t>(s.width - 4));
            wn_putsa(w, static_cast<int>(i) + 1, 2, cut.c_str(), attr_normal());
        }
    };
    // Built per call because the button's place depends on the line count and width.
    dlg_dialog* d = dlg_create(true, true);
    dlg_add_button(d, static_cast<int>(n) + 2, s.width / 2 - 4, "  Ok  ", 2, 'O', true);
    dlg_run_dialog(d, s);
    dlg_free(d);
}

MsgAnswer msg_confirm(const char* text) {
    dlg_dialog* e = msg_error_dialog();
    dlg_dialog* d = msg_confirm_dialog();
    DlgSpec s;
    s.width = kMinWidth;
    s.height = kBoxHeight;
    s.title = " Warning ";
    s.row = box_row(e);
    // The warning box has a fixed width of 38, so its column can be at most 40.
    s.col = std::clamp<int>(e->col, 0, 78 - kMinWidth);
    s.focus = kConfirmCancel;
    s.reset_after = true;
    s.draw = [&](wn_window* w) {
        if (text) wn_putsa(w, 2, 19 - text_len(text) / 2, text, attr_normal());
    };
    // The box shares its place with the error box.
    d->row = static_cast<int16_t>(s.row);
    d->col = static_cast<int16_t>(s.col);
    int r = dlg_run_dialog(d, s);
    // Returning here skips the copy below, so the error dialog keeps its remembered position.
    if (r == kDlgNoWindow) return kMsgCancelled;
    e->row = d->row;
    e->col = d->col;
    return r == kConfirmOk ? kMsgOk : kMsgCancelled;
}

void msg_apply_setup() {
    dlg_dialog* d = msg_error_dialog();
    // Only the error dialog is set, since msg_confirm takes its position from there on each call.
    d->row = remembered_pos(kPosMessage).row;
    d->col = remembered_pos(kPosMessage).col;
}

int msg_drive_retry() { return msg_confirm("Drive Not Ready, Retry?"); }
