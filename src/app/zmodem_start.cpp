/*
 * Handles a Zmodem start in two steps that share the bytes in kept(). zmodem_start_seen recognises
 * the start during the receive pass and stores it; zmodem_start_pass later empties the store and
 * either receives or cancels.
 */
#include "app/zmodem_start.h"

#include <cstring>
#include <string>

#include "serial/com.h"
#include "settings/conf.h"
#include "settings/dirs.h"
#include "term/term_io.h"
#include "ui/dlg_runner.h"
#include "xfer/protocols.h"
#include "xfer/zmodem_entry.h"

namespace {

// The bytes of a start the pass kept ("*", ZDLE and the rest of its
// block); empty when none waits.
std::string& kept() {
    static std::string bytes;
    return bytes;
}

bool ask() {
    dlg_dialog* d = dlg_create(false, true);
    const int yes = dlg_add_button(d, 3, 9, "  Yes  ", 2, 'Y', true);
    dlg_add_button(d, 3, 22, "  No  ", 2, 'N', false);
    DlgSpec s;
    s.width = 42;
    s.height = 6;
    s.title = " Zmodem ";
    s.row = 8;
    s.col = 18;
    s.draw = [](wn_window* w) {
        wn_putsa(w, 1, 1, "Zmodem download starting: receive? (Y/N)", attr_normal());
    };
    const int r = dlg_run_dialog(d, s);
    dlg_free(d);
    // Any result but the Yes button, Esc included, counts as no.
    return r == yes;
}

}  // namespace

bool zmodem_start_seen(uint8_t last_rx) {
    if (last_rx != '*' || conf_zmodem_autostart() == ZmodemAutostart::Never) return false;
    const RxSpan span = term_rx_span();
    // All three characters must already be in the current span; a start split before them is not
    // recognised.
    if (span.n < 3 || std::memcmp(span.p, "B00", 3) != 0) return false;
    // The * and ZDLE are no longer in the span, so they are put back in front and the receiver
    // gets "*", ZDLE, "B00" and the rest.
    kept().assign("*\x18");
    kept().append(reinterpret_cast<const char*>(span.p), static_cast<size_t>(span.n));
    term_rx_take(span.n);
    return true;
}

void zmodem_start_pass() {
    if (kept().empty()) return;
    const std::string start = kept();
    // Cleared before the question and the transfer, so no path out leaves the same start to run
    // again.
    kept().clear();
    if (conf_zmodem_autostart() == ZmodemAutostart::Ask && !ask()) {
        // The sender hears no: the cancel sequence ends it.
        static const uint8_t cancel[] = {0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18,
                                         8, 8, 8, 8, 8, 8, 8, 8, 8, 8};
        com_write(cancel, sizeof cancel);
        return;
    }
    const XferProtocol& p = xfer_protocol(XferProtocolId::Zmodem);
    xfer_zmodem_receive_started(p, XferRequest::directory(dirs().work_dir), start);
}
