// The engine over the program's own line, status
// window and files.
#include "xfer/xfer_front.h"
#include "xfer/xmodem.h"
#include "xfer/context.h"
#include "term/term_io.h"

XmMode& xm_mode() { return xfer::context().xm_mode; }

XmResult xm_receive(const char* file_name, const char* dir) {
    XmEnv env{xfer_line(), xfer_status(), xfer_disk_files(), xfer_rts_cts()};
    XmMode mode = xm_mode();
    return xm_receive_with(env, mode, file_name, dir);
}

XmResult xm_send(const xfer_file_entry* list) {
    XmEnv env{xfer_line(), xfer_status(), xfer_disk_files(), xfer_rts_cts()};
    XmMode mode = xm_mode();
    // The receiver's request may have come while the user chose the file
    // (rz started from the host's shell): within the receiver's retry
    // interval it starts the send at once.
    const uint8_t last = term_take_recent_rx(static_cast<uint64_t>(xm::kByteWait) * 10000 / 182);
    if (last == 'C' || last == 'G' || last == xm::NAK) mode.start_seen = last;
    XmResult r = xm_send_with(env, mode, list);
    xm_mode().batch = mode.batch;
    return r;
}
