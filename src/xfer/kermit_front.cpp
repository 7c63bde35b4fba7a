// The Kermit entry points: line handling, the two-button status window,
// the engine run, and the menu items that ask for the file first.
#include "xfer/kermit_front.h"

#include <string>

#include "platform/bell.h"
#include "settings/conf.h"
#include "settings/views.h"
#include "ui/dlg.h"
#include "ui/fsel.h"
#include "xfer/context.h"
#include "xfer/kermit.h"
#include "xfer/xfer_dir_files.h"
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
    // How it ended and what it moved go to the program's status record,
    // which the " Done " box reads.
    void show_end(const XferEnd& e) override { xfer_status().show_end(e); }
    void show_moved(long long n) override { xfer_status().show_moved(n); }
};

// What this side offers, from korvex.conf, and what the line is: Xon/Xoff
// as the user set it (the characters stay prefixed even though the row
// turns the port's flow control off: a modem or a host on the way may
// still act on them). Whether the line is reliable the engine asks it.
void offer_from_settings(kermit::KermitParams& p) {
    p.my_maxlx = conf_kermit_packet_length();
    p.my_window = conf_kermit_window();
    const int s = conf_kermit_streaming();
    p.stream_mode = s == 2 ? kermit::KermitStreaming::On
                    : s == 1 ? kermit::KermitStreaming::Auto
                             : kermit::KermitStreaming::Off;
    p.cautious = conf_kermit_cautious();
    p.xon_xoff = line_view().xon_xoff != 0;
}

// Kermit keeps the user's parity and data bits (it prefixes eighth bits);
// the row turns Xon/Xoff off, since the packets carry those characters.
XferResult run(const XferProtocol& p, const XferRequest& r, XferDirection direction,
               const std::vector<std::string>& names, XferFiles& files) {
    const char parity = line_view().parity;
    offer_from_settings(kermit_params());
    xfer_condition_line(p.line, direction);
    xfer_status_open(direction, true);
    KermitWindowStatus status;
    const KermitResult k =
        kermit_run(xfer_line(), status, files, kermit_params(), direction, parity, names);
    // An ended-short transaction says why (a complete one has shown
    // "Finished" in the window).
    XferResult result = XferResult::Failed;
    if (k == KermitResult::Cancelled) result = XferResult::Cancelled;
    else if (k == KermitResult::Ended && !xfer_ended_short()) result = XferResult::Complete;
    xfer_report(p, r, result);
    xfer_status_close();
    xfer_restore_line();
    return result;
}

}  // namespace

KermitResult kermit_run(XferLine& line, KermitStatus& status, kermit::KermitParams& params,
                        XferDirection direction, char parity, const std::vector<std::string>& names,
                        KermitOutcome* outcome) {
    return kermit_run(line, status, xfer_disk_files(), params, direction, parity, names, outcome);
}

XferResult xfer_kermit_send(const XferProtocol& p, const XferRequest& r) {
    std::vector<std::string> names;
    for (const xfer_file_entry* e = r.files; e; e = e->next) names.push_back(e->path);
    if (!r.files) names.push_back(r.file_name);
    return run(p, r, XferDirection::Send, names, xfer_disk_files());
}

XferResult xfer_kermit_receive(const XferProtocol& p, const XferRequest& r) {
    if (r.dir.empty()) return run(p, r, XferDirection::Receive, {}, xfer_disk_files());
    XferDirFiles files(xfer_disk_files(), r.dir);
    return run(p, r, XferDirection::Receive, {}, files);
}

// One name, which may hold wild cards.
void kermit_menu_send() {
    const XferProtocol& p = xfer_protocol(XferProtocolId::Kermit);
    std::string name;
    fsel_set_wildcards_are_names();
    if (fsel_file(kFselOldFile, name, p.send_title, kTopic)) xfer_send(p, XferRequest::file(name));
}

// The files arrive in the directory the dialog made current.
void kermit_menu_receive() {
    const XferProtocol& p = xfer_protocol(XferProtocolId::Kermit);
    std::string unused;
    if (fsel_file(kFselPath, unused, p.receive_title, kTopic)) xfer_receive(p, {});
}
