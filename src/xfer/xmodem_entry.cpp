// The engine over the program's own line, status
// window and files.
#include "xfer/xfer_front.h"
#include "xfer/xmodem.h"
#include "xfer/context.h"

XmMode& xm_mode() { return xfer::context().xm_mode; }

XmResult xm_receive(const char* file_name, const char* dir) {
    XmEnv env{xfer_line(), xfer_status(), xfer_disk_files(), xfer_rts_cts()};
    XmMode mode = xm_mode();
    return xm_receive_with(env, mode, file_name, dir);
}

XmResult xm_send(const xfer_file_entry* list) {
    XmEnv env{xfer_line(), xfer_status(), xfer_disk_files(), xfer_rts_cts()};
    XmMode mode = xm_mode();
    XmResult r = xm_send_with(env, mode, list);
    xm_mode().batch = mode.batch;
    return r;
}
