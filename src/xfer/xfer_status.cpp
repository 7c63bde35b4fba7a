// The transfer status window with its cancel buttons, and the " Done " box.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/bell.h"
#include "platform/clock.h"
#include "settings/views.h"
#include "platform/console.h"
#include "platform/signals.h"
#include "serial/com.h"
#include "ui/attrs.h"
#include "ui/dlg_runner.h"
#include "ui/wn.h"
#include "xfer/protocols.h"
#include "xfer/xfer_front.h"
#include "xfer/context.h"

namespace {

constexpr int kWidth = 42, kHeight = 12, kValueCol = 22;

// Keeps the mouse pointer hidden for the life of the object, so it comes back on each way out of
// the scope, early returns included.
struct MouseHidden {
    MouseHidden() { platform::console().mouse_hide(); }
    ~MouseHidden() { platform::console().mouse_show(); }
};

StatusWindow& sw() { return xfer::context().status_window; }
WindowStatus& tally() { return xfer::context().window_status; }

// A new file's name, or a count that starts again lower (an engine may
// show the next file's 0 before its name): the bytes of the file before
// count among the earlier ones.
void tally_new_file() {
    tally().earlier_bytes += tally().file_bytes;
    tally().file_bytes = 0;
}
void tally_bytes(long long n) {
    if (n < tally().file_bytes) tally_new_file();
    tally().file_bytes = n;
}

void put_text(int row, const char* text) {
    if (!sw().win) return;
    MouseHidden m;
    // Blanks the 20 columns first, so a shorter text leaves no tail of the one before. The 21-byte
    // field then cuts the new text to the same 20 columns.
    wn_putsa(sw().win, row, kValueCol, "                    ", attr_hot());
    char field[21];
    std::snprintf(field, sizeof field, "%s", text ? text : "");
    wn_putsa(sw().win, row, kValueCol, field, attr_hot());
}

void put_number(int row, long n) {
    if (!sw().win) return;
    MouseHidden m;
    char buf[24];
    // The padding to ten columns does the erasing here: a 5 written over 1000 also covers the
    // three old zeros.
    std::snprintf(buf, sizeof buf, "%-10ld", static_cast<long>(static_cast<int32_t>(n)));
    wn_putsa(sw().win, row, kValueCol, buf, attr_hot());
}

}  // namespace

XferStatus& xfer_status() { return xfer::context().window_status; }

void xfer_set_watch(XferWatch* watch) { xfer::context().watch = watch; }
XferWatch* xfer_watch() { return xfer::context().watch; }

wn_window* xfer_status_open(XferDirection direction, bool kermit_buttons) {
    xfer_status_close();
    // A termination signal now cancels the transfer through its normal end
    // before the program ends by it (platform/signals.h).
    platform::hold_end_signals(true);
    if (XferWatch* w = xfer_watch()) w->opened(direction);
    xfer::context().window_status.end = {};
    tally().start_ms = platform::millis();
    tally().earlier_bytes = tally().file_bytes = 0;
    tally().moved = -1;
    sw().dlg = dlg_create(false, false);
    if (kermit_buttons) {
        dlg_add_button(sw().dlg, 9, 7, " Cancel File ", 8, 'F', false);
        dlg_add_button(sw().dlg, 9, 25, " Cancel ", 1, 'C', false);
    } else {
        dlg_add_button(sw().dlg, 9, 16, " Cancel ", 1, 'C', false);
    }
    sw().dlg->row = remembered_pos(kPosCancelBox).row;
    sw().dlg->col = remembered_pos(kPosCancelBox).col;
    dlg_fit(sw().dlg, kWidth, kHeight);
    MouseHidden m;
    sw().win = wn_popup(0, sw().dlg->row, sw().dlg->col, kWidth, kHeight, attr_normal(), attr_normal());
    if (!sw().win) return nullptr;
    const bool sending = direction == XferDirection::Send;
    wn_titlea(sw().win, sending ? " Send File " : " Receive File ", attr_hot());
    wn_putsa(sw().win, kXferRowProtocol, 2, "Transfer Protocol:  ", attr_normal());
    wn_putsa(sw().win, kXferRowFileName, 2, "        File Name:  ", attr_normal());
    wn_putsa(sw().win, kXferRowFileSize, 2, "        File Size:  ", attr_normal());
    wn_putsa(sw().win, kXferRowBytes, 2,
             sending ? "       Bytes Sent:  " : "   Bytes Received:  ", attr_normal());
    wn_putsa(sw().win, kXferRowStatus, 2, "           Status:  ", attr_normal());
    dlg_draw(sw().win, sw().dlg);
    sw().dlg->focus = 0;
    dlg_reset_state();
    return sw().win;
}

void xfer_status_close() {
    if (sw().win) {
        MouseHidden m;
        wn_close(sw().win);
    }
    if (sw().dlg) dlg_free(sw().dlg);
    if (sw().win || sw().dlg)
        if (XferWatch* w = xfer_watch()) w->closed();
    sw() = {};
    platform::hold_end_signals(false);
}

void xfer_show_protocol(const char* text) { put_text(kXferRowProtocol, text); }
// A name from the other side never reaches the screen with its control
// characters.
void xfer_show_file_name(const char* text) {
    tally_new_file();
    if (XferWatch* w = xfer_watch()) w->file_name(text ? text : "");
    put_text(kXferRowFileName, xfer_safe_text(text ? text : "").c_str());
}
void xfer_show_file_size(long n) {
    if (XferWatch* w = xfer_watch()) w->file_size(n);
    put_number(kXferRowFileSize, n);
}
void xfer_show_bytes(long n) {
    tally_bytes(n);
    if (XferWatch* w = xfer_watch()) w->bytes(n);
    put_number(kXferRowBytes, n);
}
void xfer_show_status(const char* text) {
    if (XferWatch* w = xfer_watch()) w->status(text ? text : "");
    put_text(kXferRowStatus, text);
}
void xfer_put_value(int row, const char* text) {
    if (!text) return;
    if (XferWatch* w = xfer_watch()) {
        if (row == kXferRowFileName) w->file_name(text);
        if (row == kXferRowFileSize) w->file_size(std::atol(text));
        if (row == kXferRowBytes) w->bytes(std::atol(text));
        if (row == kXferRowStatus) w->status(text);
    }
    if (row == kXferRowFileName) tally_new_file();
    if (row == kXferRowBytes) tally_bytes(std::atoll(text));
    if (!sw().win) return;
    MouseHidden m;
    wn_putsa(sw().win, row, kValueCol, text, attr_hot());
}

int xfer_cancel_poll() {
    if (platform::held_end_signal()) return kDlgEsc;  // the program is asked to end: as Esc
    if (!sw().win || !sw().dlg) return kDlgIdle;
    return dlg_run(sw().win, sw().dlg);
}

int xfer_cancel_requested() {
    int r = xfer_cancel_poll();
    return r == kDlgEsc || r == kXferCancel;
}

void xfer_show_result(XferResult result) {
    // One line, the result; a second names the reason when the engine told
    // one, and the box widens for a long file name; the last tells the
    // bytes moved, the time and the rate.
    std::vector<std::string> lines =
        xfer_end_lines(result == XferResult::Complete, xfer::context().window_status.end);
    const long long moved =
        tally().moved >= 0 ? tally().moved : tally().earlier_bytes + tally().file_bytes;
    lines.push_back(xfer_figures_text(moved, platform::millis() - tally().start_ms));
    // The program is ending by a signal: nobody to press Ok; the lines go to
    // standard error once the screen is gone.
    if (platform::held_end_signal()) {
        for (const std::string& l : lines) platform::say_at_signal_end(l);
        return;
    }
    int width = 38;
    for (const std::string& l : lines) width = std::max(width, static_cast<int>(l.size()) + 4);
    width = std::min(width, 78);
    // The figures take the row above the button, so the box is no taller
    // than before and the status window's last status stays in sight.
    const int extra = static_cast<int>(lines.size()) - 2;
    dlg_dialog* d = dlg_create(false, true);
    dlg_add_button(d, 4 + extra, width / 2 - 4, "  Ok  ", 2, 'O', true);
    d->row = remembered_pos(kPosMessage).row;
    d->col = remembered_pos(kPosMessage).col;
    DlgSpec s;
    s.width = width;
    s.height = 7 + extra;
    s.title = " Done ";
    s.fit = true;
    s.focus = 0;
    s.draw = [&lines, width](wn_window* w) {
        for (size_t i = 0; i < lines.size(); ++i) {
            std::string text = lines[i].substr(0, static_cast<size_t>(width - 2));
            wn_putsa(w, 2 + static_cast<int>(i), width / 2 - static_cast<int>(text.size()) / 2,
                     text.c_str(), attr_normal());
        }
    };
    s.shown = [](wn_window*) { alert_chirps(); };
    dlg_run_dialog(d, s);
    dlg_free(d);
}

bool xfer_ended_short() {
    const XferEnd& end = xfer::context().window_status.end;
    return end.reason != XferReason::None || !end.kept_name.empty();
}

void xfer_report(const XferProtocol& p, const XferRequest& r, XferResult result) {
    if (!r.done_box) return;
    bool show = false;
    switch (p.done_box) {
    case XferDoneBox::Always: show = true; break;
    case XferDoneBox::WhenShort: show = xfer_ended_short(); break;
    case XferDoneBox::WhenShortOrCancelled:
        show = xfer_ended_short() || result == XferResult::Cancelled;
        break;
    case XferDoneBox::Never: break;
    }
    if (show) xfer_show_result(result);
}
