// The Compuserve B+ entry points: line conditioning, the transfer
// directory, the status window, and the engine over the program's own line.
#include "xfer/bplus_entry.h"

#include "settings/dirs.h"
#include "term/scr.h"
#include "term/term_io.h"
#include "ui/fsel.h"
#include "xfer/bplus.h"
#include "xfer/bplus_dir_files.h"
#include "xfer/xfer_front.h"

namespace {

// The run itself, on a conditioned line.
XferResult run(const XferProtocol& p, const XferRequest& r, XferDirection direction) {
    scr_putc('\r');
    scr_putc('\n');
    xfer_status_open(direction);
    // Only files of the chosen directory are read or written, whatever
    // names the host sends.
    BplusDirFiles files(xfer_disk_files(), r.dir);
    Bplus s(xfer_line(), xfer_status(), files);
    s.char_timeout_ms = 15000;
    // An ENQ the terminal took just before the command is answered
    // once; the run's own bytes never pass the terminal.
    const BplusEnd end = bplus_run(s, term_take_last_rx() == kBpEnq);
    // A failed exchange says what it left and why; a cancel always shows.
    XferResult result = XferResult::Failed;
    if (end == kBpEndCancelled) result = XferResult::Cancelled;
    else if (end == kBpEndText && !xfer_ended_short()) result = XferResult::Complete;
    xfer_report(p, r, result);
    xfer_status_close();
    return result;
}

XferResult entry(const XferProtocol& p, const XferRequest& r, XferDirection direction) {
    xfer_condition_line(p.line, direction);
    const XferResult result = run(p, r, direction);
    xfer_restore_line();
    return result;
}

void menu(XferDirection direction) {
    const XferProtocol& p = xfer_protocol(XferProtocolId::Bplus);
    xfer_condition_line(p.line, direction);
    std::string unused;
    const char* title = direction == XferDirection::Send ? p.send_title : p.receive_title;
    if (fsel_file(kFselPath, unused, title, "Send/Receive File") == kFselChosen) {
        run(p, XferRequest::directory(dirs().work_dir), direction);
    }
    xfer_restore_line();
}

}  // namespace

XferResult xfer_bplus_send(const XferProtocol& p, const XferRequest& r) {
    return entry(p, r, XferDirection::Send);
}
XferResult xfer_bplus_receive(const XferProtocol& p, const XferRequest& r) {
    return entry(p, r, XferDirection::Receive);
}

void bplus_menu_send() { menu(XferDirection::Send); }
void bplus_menu_receive() { menu(XferDirection::Receive); }
