// The transfer status window with its cancel buttons, and the " Done " box.
#include <cstdio>
#include <cstring>

#include "platform/bell.h"
#include "settings/setup.h"
#include "platform/console.h"
#include "serial/com.h"
#include "ui/attrs.h"
#include "ui/dlg.h"
#include "ui/wn.h"
#include "xfer/xfer_front.h"

namespace {

constexpr int kWidth = 42, kHeight = 12, kValueCol = 22;

struct MouseHidden {
    MouseHidden() { platform::console().mouse_hide(); }
    ~MouseHidden() { platform::console().mouse_show(); }
};

struct StatusWindow {
    wn_window* win = nullptr;
    dlg_dialog* dlg = nullptr;
};
StatusWindow g;

void put_text(int row, const char* text) {
    if (!g.win) return;
    MouseHidden m;
    wn_putsa(g.win, row, kValueCol, "                    ", attr_hot());
    char field[21];
    std::snprintf(field, sizeof field, "%s", text ? text : "");
    wn_putsa(g.win, row, kValueCol, field, attr_hot());
}

void put_number(int row, long n) {
    if (!g.win) return;
    MouseHidden m;
    char buf[24];
    std::snprintf(buf, sizeof buf, "%-10ld", static_cast<long>(static_cast<int32_t>(n)));
    wn_putsa(g.win, row, kValueCol, buf, attr_hot());
}

class WindowStatus : public XferStatus {
public:
    void show_protocol(const char* t) override { xfer_show_protocol(t); }
    void show_file_name(const char* t) override { xfer_show_file_name(t); }
    void show_file_size(long n) override { xfer_show_file_size(n); }
    void show_bytes(long n) override { xfer_show_bytes(n); }
    void show_status(const char* t) override { xfer_show_status(t); }
    int cancel_requested() override { return xfer_cancel_requested(); }
};

}  // namespace

XferStatus& xfer_status() {
    static WindowStatus s;
    return s;
}

wn_window* xfer_status_open(int direction, bool kermit_buttons) {
    xfer_status_close();
    g.dlg = dlg_create(false, false);
    if (kermit_buttons) {
        dlg_add_button(g.dlg, 9, 7, " Cancel File ", 8, 33, false);  // Alt-F
        dlg_add_button(g.dlg, 9, 25, " Cancel ", 1, 46, false);      // Alt-C
    } else {
        dlg_add_button(g.dlg, 9, 16, " Cancel ", 1, 46, false);
    }
    g.dlg->row = live().dialog_pos[kPosCancelBox][0];
    g.dlg->col = live().dialog_pos[kPosCancelBox][1];
    dlg_fit(g.dlg, kWidth, kHeight);
    MouseHidden m;
    g.win = wn_popup(0, g.dlg->row, g.dlg->col, kWidth, kHeight, attr_normal(), attr_normal());
    if (!g.win) return nullptr;
    wn_titlea(g.win, direction == 2 ? " Send File " : " Receive File ", attr_hot());
    wn_putsa(g.win, 1, 2, "Transfer Protocol:  ", attr_normal());
    wn_putsa(g.win, 3, 2, "        File Name:  ", attr_normal());
    wn_putsa(g.win, 4, 2, "        File Size:  ", attr_normal());
    wn_putsa(g.win, 6, 2, direction == 2 ? "       Bytes Sent:  " : "   Bytes Received:  ",
             attr_normal());
    wn_putsa(g.win, 7, 2, "           Status:  ", attr_normal());
    dlg_draw(g.win, g.dlg);
    g.dlg->focus = 0;
    dlg_reset_state();
    return g.win;
}

void xfer_status_close() {
    if (g.win) {
        MouseHidden m;
        wn_close(g.win);
    }
    if (g.dlg) dlg_free(g.dlg);
    g = {};
}

void xfer_show_protocol(const char* text) { put_text(1, text); }
void xfer_show_file_name(const char* text) { put_text(3, text); }
void xfer_show_file_size(long n) { put_number(4, n); }
void xfer_show_bytes(long n) { put_number(6, n); }
void xfer_show_status(const char* text) { put_text(7, text); }
void xfer_put_value(int row, const char* text) {
    if (!g.win || !text) return;
    MouseHidden m;
    wn_putsa(g.win, row, kValueCol, text, attr_hot());
}

int xfer_cancel_poll() {
    if (!g.win || !g.dlg) return kDlgIdle;
    return dlg_run(g.win, g.dlg);
}

int xfer_cancel_requested() {
    int r = xfer_cancel_poll();
    return r == kDlgEsc || r == 0;
}

void xfer_show_result(int ok) {
    const char* text = ok ? "Transfer complete" : "Transfer cancelled";
    dlg_dialog* d = dlg_create(false, true);
    dlg_add_button(d, 4, 15, "  Ok  ", 2, 24, true);
    d->row = live().dialog_pos[kPosMessage][0];
    d->col = live().dialog_pos[kPosMessage][1];
    dlg_fit(d, 38, 7);
    wn_window* w;
    {
        MouseHidden m;
        w = wn_popup(0, d->row, d->col, 38, 7, attr_normal(), attr_normal());
        if (!w) {
            dlg_free(d);
            return;
        }
        wn_titlea(w, " Done ", attr_hot());
        wn_putsa(w, 2, 19 - static_cast<int>(std::strlen(text)) / 2, text, attr_normal());
        dlg_draw(w, d);
    }
    alert_chirps();
    d->focus = 0;
    dlg_reset_state();
    dlg_run(w, d);
    MouseHidden m;
    wn_close(w);
    dlg_free(d);
}
