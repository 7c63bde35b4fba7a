// Line conditioning and the Xmodem/Ymodem entry points.
#include "ui/row0.h"
#include "settings/views.h"
#include "serial/com.h"
#include "xfer/xfer_front.h"
#include "xfer/xmodem.h"
#include "xfer/context.h"

namespace {

SavedLine& saved() { return xfer::context().saved_line; }

void reopen(int xon_xoff, int tx_timeout) {
    com_reopen(line_view(), xon_xoff, tx_timeout);
    row0_line_settings();
}

// Opens the status window, conditions the line, sets the mode variables,
// runs the engine, restores the line and reports.
template <class Engine>
int run_engine(XferDirection direction, XmMode mode, int show_result, Engine engine) {
    xfer_status_open(direction);
    xfer_force_8n1();
    xm_mode() = mode;
    XmResult r = engine();
    xfer_restore_line();
    if (show_result) xfer_show_result(r == kXmOk ? XferResult::Complete : XferResult::Failed);
    xfer_status_close();
    return r == kXmOk ? 1 : 0;
}

}  // namespace

void xfer_force_8n1() {
    LineView l = line_view();
    saved() = {l.parity, l.data_bits, l.stop_bits, true};
    set_line_format('N', 8, 1);
    reopen(0, 15);
}

void xfer_restore_line() {
    if (SavedLine& s = saved(); s.saved) {
        set_line_format(s.parity, s.data_bits, s.stop_bits);
        s.saved = false;
    }
    LineView l = line_view();
    reopen(l.xon_xoff, l.tx_timeout);
}

int xfer_xmodem_receive(int variant, const char* file_name, int show_result) {
    const XmMode mode = variant == 1 ? xm::kChecksum : variant == 2 ? xm::k1K : xm::kCrc;
    return run_engine(XferDirection::Receive, mode, show_result, [&] { return xm_receive(file_name, nullptr); });
}

int xfer_xmodem_send(int variant, const char* file_name, int show_result) {
    xfer_file_entry one{file_name ? file_name : "", file_name ? file_name : "", nullptr};
    return run_engine(XferDirection::Send, variant == 1 ? xm::k1K : xm::kCrc, show_result, [&] { return xm_send(&one); });
}

int xfer_ymodem_receive(int variant, const char* dir, int show_result) {
    return run_engine(XferDirection::Receive, variant == 1 ? xm::kYmodemG : xm::kYmodem, show_result,
                      [&] { return xm_receive(nullptr, dir); });
}

int xfer_ymodem_send(const xfer_file_entry* list, int show_result) {
    return run_engine(XferDirection::Send, xm::kYmodem, show_result, [&] { return xm_send(list); });
}
