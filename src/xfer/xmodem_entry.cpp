// The mode variables and the engine over the program's own line, status
// window and files.
#include "xfer/xfer_front.h"
#include "xfer/xmodem.h"

int xm_crc = 1;
int xm_1k = 0;
int xm_batch = 0;

int xm_receive(const char* file_name, const char* dir) {
    XmEnv env{xfer_line(), xfer_status(), xfer_disk_files(), xfer_rts_cts()};
    XmMode mode{xm_crc, xm_1k, xm_batch};
    return xm_receive_with(env, mode, file_name, dir);
}

int xm_send(const xfer_file_entry* list) {
    XmEnv env{xfer_line(), xfer_status(), xfer_disk_files(), xfer_rts_cts()};
    XmMode mode{xm_crc, xm_1k, xm_batch};
    int r = xm_send_with(env, mode, list);
    xm_batch = mode.batch;
    return r;
}
