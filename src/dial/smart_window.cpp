/*
 * Shows the progress of a redial in a popup window and polls its Cancel button. open creates the
 * dialog and the window together, and a non-null win_ then tells the other methods there is
 * something to draw on; without it they do nothing. Nothing here runs by itself, so the caller has
 * to keep calling refresh_elapsed and cancel_requested.
 */
#include "dial/smart_window.h"

#include <cstdio>

#include "platform/clock.h"
#include "platform/console.h"
#include "settings/views.h"
#include "ui/attrs.h"
#include "ui/dlg.h"
#include "ui/wn.h"

namespace {

constexpr int kWidth = 42, kHeight = 12, kValueCol = 20;
constexpr int kCancel = 0;

// The mouse pointer stays off the cells while they are written.
struct PointerOff {
    PointerOff() { platform::console().mouse_hide(); }
    ~PointerOff() { platform::console().mouse_show(); }
};

}  // namespace

bool SmartWindow::open(const char* number) {
    dlg_ = dlg_create(false, false);
    dlg_add_button(dlg_, 9, 16, " Cancel ", 1, 'C', false);
    const ScreenPos pos = remembered_pos(kPosCancelBox);
    dlg_->row = pos.row;
    dlg_->col = pos.col;
    dlg_fit(dlg_, kWidth, kHeight);
    dlg_reset_state();
    // Lives until open returns, so the pointer comes back on the failure path too.
    PointerOff off;
    win_ = wn_popup(0, dlg_->row, dlg_->col, kWidth, kHeight, attr_normal(), attr_normal());
    if (!win_) {
        // The dialog already exists at this point, and close frees it.
        close();
        return false;
    }
    wn_titlea(win_, " Smart Mode ", attr_hot());
    wn_putsa(win_, 1, 11, "Dialing:", attr_normal());
    wn_putsa(win_, 3, 4, "Attempt number:", attr_normal());
    wn_putsa(win_, 4, 4, "Dialing period:", attr_normal());
    wn_putsa(win_, 6, 5, "Latest status:", attr_normal());
    wn_putsa(win_, 4, kValueCol, "00:00:00", attr_hot());
    wn_putsa(win_, 1, kValueCol, number, attr_hot());
    wn_putsa(win_, 6, kValueCol, "DIALING...", attr_hot());
    dlg_draw(win_, dlg_);
    dlg_->focus = 0;
    start_ms_ = platform::millis();
    return true;
}

// Clearing both pointers makes a second call harmless, which matters because the destructor calls
// it again.
void SmartWindow::close() {
    if (win_) {
        PointerOff off;
        wn_close(win_);
        win_ = nullptr;
    }
    if (dlg_) {
        dlg_free(dlg_);
        dlg_ = nullptr;
    }
}

bool SmartWindow::cancel_requested() {
    if (!win_) return false;
    const int r = dlg_run(win_, dlg_);
    return r == kCancel || r == kDlgEsc;
}

void SmartWindow::put(int row, int col, const char* text) {
    if (!win_) return;
    PointerOff off;
    wn_putsa(win_, row, col, text, attr_hot());
}

// 3725000 ms is 3725 s, written as 01, 02 and 05 at columns 20, 23 and 26; the colons between them
// are the ones open drew. Hours start again at 00 after 99.
void SmartWindow::refresh_elapsed() {
    const uint64_t s = (platform::millis() - start_ms_) / 1000;
    char buf[12];
    std::snprintf(buf, sizeof buf, "%02d", static_cast<int>(s / 3600 % 100));
    put(4, kValueCol, buf);
    std::snprintf(buf, sizeof buf, "%02d", static_cast<int>(s / 60 % 60));
    put(4, kValueCol + 3, buf);
    std::snprintf(buf, sizeof buf, "%02d", static_cast<int>(s % 60));
    put(4, kValueCol + 6, buf);
}

void SmartWindow::show_attempt(int n) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%d", n);
    put(3, kValueCol, buf);
}

void SmartWindow::show_number(const char* number) { put(1, kValueCol, number); }
void SmartWindow::show_status(const char* text) { put(6, kValueCol, text); }
void SmartWindow::show_speed(const char* digits) { put(6, kValueCol + 8, digits); }

// Writing a text does not erase what lies beyond its end, so a short failure text would otherwise
// leave the tail of "DIALING..." showing.
void SmartWindow::show_failure(const char* text) {
    put(6, kValueCol, "              ");
    put(6, kValueCol, text);
}
