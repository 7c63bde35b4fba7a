// The Kermit entry points: line handling, the two-button status window,
// the engine run, and the menu items that ask for the file first.
#include "xfer/kermit_front.h"

#include <string>

#include "ui/row0.h"
#include "platform/bell.h"
#include "settings/views.h"
#include "serial/com.h"
#include "ui/dlg.h"
#include "ui/fsel.h"
#include "xfer/context.h"
#include "xfer/kermit.h"
#include "xfer/xfer_front.h"

kermit::KermitParams& kermit_params() { return xfer::context().kermit_params; }

namespace {

const char kTopic[] = "Send/Receive File";

// The status window as the Kermit engine sees it: values at column 22 and
// the " Cancel File " / " Cancel " buttons.
class KermitWindowStatus : public KermitStatus {
public:
    void kermit_field(int row, const char* text) override { xfer_put_value(row, text); }
    int kermit_cancel() override {
        int r = xfer_cancel_poll();
        if (r == kDlgEsc || r == kXferKermitCancel) return kCancelAll;
        if (r == kXferKermitCancelFile) return kCancelFile;
        return kNone;
    }
    void alert() override { alert_chirps(); }
};

void reopen(int xon_xoff, int tx_timeout) {
    com_reopen(line_view(), xon_xoff, tx_timeout);
    row0_line_settings();
}

// Kermit keeps the user's parity and data bits (it prefixes eighth bits);
// only Xon/Xoff goes off, since the packets carry those characters.
void run(XferDirection direction, const std::vector<std::string>& names) {
    const LineView l = line_view();
    bool reopened = direction == XferDirection::Send || l.xon_xoff;
    if (reopened) reopen(0, l.tx_timeout);
    xfer_status_open(direction, true);
    com_set_tx_timeout(15);
    KermitWindowStatus status;
    kermit_run(xfer_line(), status, xfer_disk_files(), kermit_params(), direction,
               l.parity, names);
    com_set_tx_timeout(l.tx_timeout);
    // An ended-short transaction says why (a complete one has shown
    // "Finished" in the window).
    const XferEnd& end = xfer::context().window_status.end;
    if (end.reason != XferReason::None || !end.kept_name.empty()) xfer_show_result(XferResult::Failed);
    xfer_status_close();
    if (reopened) reopen(l.xon_xoff, l.tx_timeout);
}

}  // namespace

KermitResult kermit_run(XferLine& line, KermitStatus& status, kermit::KermitParams& params,
                        XferDirection direction, char parity, const std::vector<std::string>& names,
                        KermitOutcome* outcome) {
    return kermit_run(line, status, xfer_disk_files(), params, direction, parity, names, outcome);
}

void xfer_kermit_send(const char* name) { run(XferDirection::Send, {name ? name : ""}); }

void xfer_kermit_receive() { run(XferDirection::Receive, {}); }

void kermit_menu_send() {
    std::string name;
    fsel_set_wildcards_are_names();
    if (fsel_file(kFselOldFile, name, " SuperKermit/Kermit Send ", kTopic)) xfer_kermit_send(name.c_str());
}

void kermit_menu_receive() {
    std::string unused;
    if (fsel_file(kFselPath, unused, " SuperKermit/Kermit Receive ", kTopic)) xfer_kermit_receive();
}
