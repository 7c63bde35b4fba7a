// Line ends on a serial console: what the Enter key sends (COMn.enter),
// and received line ends shown as CR LF (COMn.rx_lf, COMn.rx_cr), for
// hosts that send LF alone (most Linux boards' raw output) or CR alone.
#pragma once

#include <cstdint>
#include <string>

// The bytes the Enter key sends on the live port: CR (and LF after it when
// Terminal Options' CR to CR/LF or the VT newline mode says so), LF, or
// CR LF.
std::string enter_bytes();

// The receive side's map, looked at once a receive pass.
struct RxLineEnds {
    bool lf_crlf = false;    // LF without CR before it: CR LF
    bool cr_crlf = false;    // CR without LF after it: CR LF
    bool swallow_lf = false; // a CR was shown as CR LF: an LF right after it is its own
    uint8_t prev = 0;        // the byte before, as received
    bool any() const { return lf_crlf || cr_crlf; }
};
// The live port's map for this pass (its state kept).
RxLineEnds& rx_line_ends();
