#include "edit/print.h"

#include <cstdio>
#include <memory>
#include <string>

#include "settings/setup.h"
#include "platform/clock.h"
#include "platform/idle.h"
#include "platform/printer.h"
#include "edit/context.h"
#include "term/printer_echo.h"
#include "ui/dlg.h"
#include "ui/fsel.h"
#include "ui/fsel_list.h"

namespace {

constexpr uint8_t kErrorBits = platform::kPrinterIoError | platform::kPrinterOutOfPaper;
// Bytes printed between two looks at the screen and the keyboard when a
// file has no line feeds.
constexpr int kPollEvery = 512;

PrintState& ps() { return edit::context().print; }

int port() {
    int p = live().printer_port;
    return p >= 0 && p < platform::kPrinterPorts ? p : 0;
}

bool failed(uint8_t status) { return (status & kErrorBits) != 0; }

dlg_dialog* error_dialog() {
    dlg_dialog*& d = ps().error.get();
    if (!d) {
        d = dlg_create(true, true);
        dlg_add_button(d, 4, 10, "  Ok  ", 2, 24, true);
        dlg_add_button(d, 4, 20, "Cancel", 0, 46, false);
    }
    return d;
}

void show_reason(wn_window* w, uint8_t status) {
    const char* text = (status & platform::kPrinterOutOfPaper) ? kPrnOutOfPaper : kPrnNotReady;
    wn_putsa(w, 2, 0, std::string(38, ' ').c_str(), attr_normal());
    wn_putsa(w, 2, 19 - static_cast<int>(std::string(text).size()) / 2, text, attr_normal());
}

// The " Print Error " box for a failed status: Ok looks at the printer
// again (and prints c, when c >= 0, once it is ready), Cancel and Esc give
// up. 1 ready (c printed), 0 given up.
int error_box(uint8_t status, int c) {
    dlg_dialog* d = error_dialog();
    int row = live().dialog_pos[kPosMessage][0];
    int col = live().dialog_pos[kPosMessage][1];
    wn_window* w = wn_popup(0, row, col, 38, 7, attr_normal(), attr_normal());
    if (!w) w = wn_popup(0, 5, 20, 38, 7, attr_normal(), attr_normal());
    if (!w) return 0;
    wn_titlea(w, " Print Error ", attr_hot());
    show_reason(w, status);
    d->focus = 0;
    dlg_draw(w, d);
    int result = 0;
    for (;;) {
        int r = dlg_run(w, d);
        if (r == 1 || r == kDlgEsc) break;
        if (r != 0) continue;
        status = platform::printer_status(port());
        if (!failed(status)) {
            if (c < 0) {
                result = 1;
                break;
            }
            status = platform::printer_write(port(), static_cast<uint8_t>(c));
            if (!failed(status)) {
                result = 1;
                break;
            }
        }
        show_reason(w, status);
        d->focus = 0;
        dlg_draw(w, d);
    }
    dlg_reset_state();
    wn_close(w);
    return result;
}

struct FileCloser {
    void operator()(FILE* f) const { std::fclose(f); }
};

}  // namespace

int prn_char(uint8_t c) {
    uint8_t status = platform::printer_status(port());
    if (!failed(status)) {
        status = platform::printer_write(port(), c);
        if (!failed(status)) return 1;
    }
    return error_box(status, c);
}

int prn_ready() {
    uint8_t status = platform::printer_status(port());
    return failed(status) ? error_box(status, -1) : 1;
}

bool prn_echo_on() { return prn_echo_enabled(); }
void prn_set_check_hook(void (*set_check)(bool on)) { ps().set_check = set_check; }

// The echo's check: the box on a printer error; the echo prints c itself.
static int echo_check(uint8_t) { return prn_ready(); }

void prn_toggle() {
    if (prn_echo_enabled()) {
        prn_set_echo(false);
        platform::printer_end_job(port());
        if (ps().set_check) ps().set_check(false);
        return;
    }
    if (prn_ready()) {
        prn_set_echo_check(echo_check);
        prn_set_echo(true);
        if (ps().set_check) ps().set_check(true);
    }
}

void prn_print_file() {
    std::string name;
    if (!fsel_file(kFselOldFile, name, " Print File ", "Print File")) return;
    std::unique_ptr<FILE, FileCloser> f(std::fopen(name.c_str(), "rb"));
    if (!f) return;
    wn_window* w = wn_popup(0, 4, 20, 40, 7, attr_normal(), attr_normal());
    if (!w) return;
    wn_titlea(w, " Print File ", attr_hot());
    wn_putsa(w, 2, 3, "Printing File: ", attr_normal());
    wn_putsa(w, 2, 18, fsel_display_name(name).c_str(), attr_hot());
    wn_putsa(w, 3, 3, "Printing Line: ", attr_normal());
    long line = 1;
    auto show_line = [&] { wn_putsa(w, 3, 18, std::to_string(line).c_str(), attr_hot()); };
    show_line();
    dlg_dialog* d = dlg_create(false, false);
    dlg_add_button(d, 3, 28, "Cancel", 0, 46, false);
    dlg_draw(w, d);
    dlg_reset_state();
    int since_poll = 0;
    for (;;) {
        int r = dlg_run(w, d);
        if (r == 0 || r == kDlgEsc) break;
        int c = std::getc(f.get());
        if (c == EOF) break;
        if (!prn_char(static_cast<uint8_t>(c))) break;
        if (c == '\n') {
            ++line;
            show_line();
        }
        // Let the screen show the progress and the keyboard deliver Esc.
        if (c == '\n' || ++since_poll >= kPollEvery) {
            since_poll = 0;
            platform::idle_until(platform::millis());
        }
    }
    platform::printer_end_job(port());
    dlg_reset_state();
    dlg_free(d);
    wn_close(w);
}
