#include "app/line_watch.h"

#include "app/context.h"
#include "config/cfg.h"
#include "platform/bell.h"
#include "settings/views.h"
#include "ui/msg.h"
#include "ui/row0.h"

namespace {

LineWatch& watch() { return app::context().line_watch; }

bool lost(LineState s) { return s == LineState::Closed || s == LineState::NoCarrier; }

}  // namespace

void line_watch_pass() {
    LineWatch& w = watch();
    const LineState now = com_line_state();
    if (now == w.shown) return;
    const LineState was = w.shown;
    w.shown = now;
    w.typing_told = false;
    if (now == LineState::Closed) status_message("Disconnected");
    else if (now == LineState::NoCarrier) status_message("Carrier lost");
    else if (lost(was)) status_message("");
    row0_line_settings();
}

bool line_refuses_typing() {
    line_watch_pass();
    LineWatch& w = watch();
    if (w.shown != LineState::Closed) return false;
    if (!w.typing_told) {
        w.typing_told = true;
        beep();
        status_message("No connection");
    }
    return true;
}

void line_reconnect() {
    LineView l = line_view();
    int rc = com_reopen(l, l.xon_xoff, l.tx_timeout);
    line_watch_pass();
    row0_line_settings();
    if (rc >= 2) {
        cfg_port_error();
        return;
    }
    // Open again: whatever row 0 said about the line ("No line open") is
    // over.
    status_message("");
}
