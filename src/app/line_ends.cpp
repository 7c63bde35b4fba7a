/*
 * Derives the Enter key's bytes and the receive map from the live port's settings at each call.
 */
#include "app/line_ends.h"

#include "app/context.h"
#include "settings/conf.h"
#include "settings/emulation.h"
#include "settings/setup.h"
#include "settings/views.h"
#include "term/vt.h"

std::string enter_bytes() {
    switch (conf_port_enter(live().com_port)) {
        case EnterSends::Lf: return "\n";
        case EnterSends::CrLf: return "\r\n";
        case EnterSends::Cr: break;
    }
    const bool lf = (is_vt1xx(live_emulation()) && vt_newline_mode()) || live().cr_to_crlf;
    return lf ? "\r\n" : "\r";
}

RxLineEnds& rx_line_ends() {
    RxLineEnds& m = app::context().rx_line_ends;
    const int port = live().com_port;
    // Only the flags are refreshed; prev and swallow_lf carry over, so a CR LF split between
    // passes is still recognised.
    m.lf_crlf = conf_port_rx_lf_crlf(port);
    m.cr_crlf = conf_port_rx_cr_crlf(port);
    return m;
}
