/*
 * Sends single characters and whole files to the live printer port and turns a failed status into
 * a box the user can answer. Both prn_char and prn_ready look at the status first and enter the
 * box only on an error; the box then repeats the check, and the write if there is one, until it
 * succeeds or the user gives up. File printing runs as a dialog whose handler sends one byte per
 * pass, so its Cancel button stays usable between bytes. The error box is kept in the edit
 * context, while the file dialog is built and freed for each file.
 */
#include "edit/print.h"

#include <cstdio>
#include <memory>
#include <string>

#include "settings/views.h"
#include "platform/clock.h"
#include "platform/idle.h"
#include "platform/printer.h"
#include "edit/context.h"
#include "term/printer_echo.h"
#include "ui/dlg_runner.h"
#include "ui/fsel.h"
#include "ui/fsel_list.h"

namespace {

constexpr uint8_t kErrorBits = platform::kPrinterIoError | platform::kPrinterOutOfPaper;
// Bytes printed between two looks at the screen and the keyboard when a
// file has no line feeds.
constexpr int kPollEvery = 512;

PrintState& ps() { return edit::context().print; }

// A port setting outside the known range falls back to port 0, so the calls below get a valid
// index.
int port() {
    int p = live_printer_port();
    return p >= 0 && p < platform::kPrinterPorts ? p : 0;
}

bool failed(uint8_t status) { return (status & kErrorBits) != 0; }

dlg_dialog* error_dialog() {
    dlg_dialog*& d = ps().error.get();
    if (!d) {
        d = dlg_create(true, true);
        dlg_add_button(d, 4, 10, "  Ok  ", 2, 'O', true);
        dlg_add_button(d, 4, 20, "Cancel", 0, 'C', false);
    }
    return d;
}

// The whole 38-column row is blanked first, since a retry can change the reason. The text is then
// centred on column 19: the 17 characters of "Printer Not Ready" start at 19 - 8 = 11. Out of
// paper wins when both error bits are set.
void show_reason(wn_window* w, uint8_t status) {
    const char* text = (status & platform::kPrinterOutOfPaper) ? kPrnOutOfPaper : kPrnNotReady;
    wn_putsa(w, 2, 0, std::string(38, ' ').c_str(), attr_normal());
    wn_putsa(w, 2, 19 - static_cast<int>(std::string(text).size()) / 2, text, attr_normal());
}

constexpr int kErrOk = 0, kErrCancel = 1;  // the Print Error box's buttons

// The " Print Error " box for a failed status: Ok looks at the printer
// again (and prints c, when c >= 0, once it is ready), Cancel and Esc give
// up.
PrnResult error_box(uint8_t status, int c) {
    dlg_dialog* d = error_dialog();
    // Only a successful retry changes this, so Cancel, Esc and a box that could not run all count
    // as giving up.
    PrnResult result = kPrnGaveUp;
    DlgSpec s;
    s.width = 38;
    s.height = 7;
    s.title = " Print Error ";
    s.row = remembered_pos(kPosMessage).row;
    s.col = remembered_pos(kPosMessage).col;
    s.fallback_row = 5;
    s.fallback_col = 20;
    s.reset_after = true;
    s.draw = [&](wn_window* w) {
        show_reason(w, status);
        // The dialog is reused, so the focus is put back on Ok in case the last run left it on
        // Cancel.
        d->focus = kErrOk;
    };
    auto retry = [&](wn_window* w, int) {
        // The status variable is shared with the draw handler, so the reason shown is from the
        // latest attempt, be it the check or the write.
        status = platform::printer_status(port());
        if (!failed(status)) {
            // A negative c means that only the printer check was asked for, and nothing is
            // written.
            if (c < 0) {
                result = kPrnReady;
                return DlgNext::Close;
            }
            status = platform::printer_write(port(), static_cast<uint8_t>(c));
            if (!failed(status)) {
                result = kPrnReady;
                return DlgNext::Close;
            }
        }
        show_reason(w, status);
        d->focus = kErrOk;
        dlg_draw(w, d);
        return DlgNext::Stay;
    };
    s.actions = {{kErrOk, retry}, {kErrCancel, nullptr}, {kDlgEsc, nullptr}};
    s.otherwise = [](wn_window*, int) { return DlgNext::Stay; };
    dlg_run_dialog(d, s);
    return result;
}

struct FileCloser {
    void operator()(FILE* f) const { std::fclose(f); }
};

}  // namespace

// When the box returns kPrnReady it has already printed c itself, so a caller must not send the
// character again.
PrnResult prn_char(uint8_t c) {
    uint8_t status = platform::printer_status(port());
    if (!failed(status)) {
        status = platform::printer_write(port(), c);
        if (!failed(status)) return kPrnReady;
    }
    return error_box(status, c);
}

PrnResult prn_ready() {
    uint8_t status = platform::printer_status(port());
    return failed(status) ? error_box(status, -1) : kPrnReady;
}

bool prn_echo_on() { return prn_echo_enabled(); }

// Switching on depends on the printer check: kPrnGaveUp is 0 and leaves the echo off. Switching
// off needs no check and ends the print job.
void prn_toggle() {
    if (prn_echo_enabled()) {
        prn_set_echo(false);
        platform::printer_end_job(port());
        return;
    }
    if (prn_ready()) prn_set_echo(true);
}

void prn_print_file() {
    constexpr int kCancel = 0;
    std::string name;
    if (!fsel_file(kFselOldFile, name, " Print File ", "Print File")) return;
    // Opened in binary mode so that the bytes reach the printer unchanged.
    std::unique_ptr<FILE, FileCloser> f(std::fopen(name.c_str(), "rb"));
    if (!f) return;
    dlg_dialog* d = dlg_create(false, false);
    dlg_add_button(d, 3, 28, "Cancel", 0, 'C', false);
    long line = 1;
    auto show_line = [&](wn_window* w) {
        wn_putsa(w, 3, 18, std::to_string(line).c_str(), attr_hot());
    };
    DlgSpec s;
    s.width = 40;
    s.height = 7;
    s.title = " Print File ";
    s.row = 4;
    s.col = 20;
    s.reset_after = true;
    s.draw = [&](wn_window* w) {
        wn_putsa(w, 2, 3, "Printing File: ", attr_normal());
        wn_putsa(w, 2, 18, fsel_display_name(name).c_str(), attr_hot());
        wn_putsa(w, 3, 3, "Printing Line: ", attr_normal());
        show_line(w);
    };
    s.shown = [](wn_window*) { dlg_reset_state(); };
    s.actions = {{kCancel, nullptr}, {kDlgEsc, nullptr}};
    // Between two looks at the Cancel button: one character to the printer.
    int since_poll = 0;
    s.otherwise = [&](wn_window* w, int) {
        int c = std::getc(f.get());
        // Reading stops at the end of the file or when the user gives up in the error box; in both
        // cases the dialog closes.
        if (c == EOF || !prn_char(static_cast<uint8_t>(c))) return DlgNext::Close;
        if (c == '\n') {
            ++line;
            show_line(w);
        }
        // Let the screen show the progress and the keyboard deliver Esc.
        if (c == '\n' || ++since_poll >= kPollEvery) {
            // A line feed restarts the count as well, so the 512 bytes are measured from the last
            // pause.
            since_poll = 0;
            platform::idle_until(platform::millis());
        }
        return DlgNext::Stay;
    };
    // The job is ended in the closing hook and not in the byte handler, which is not the only way
    // out of the dialog.
    s.closing = [&](wn_window*) { platform::printer_end_job(port()); };
    dlg_run_dialog(d, s);
    dlg_free(d);
}
