// Line conditioning and the Xmodem/Ymodem entry points.
#include "ui/row0.h"
#include "settings/setup.h"
#include "serial/com.h"
#include "xfer/xfer_front.h"
#include "xfer/xmodem.h"
#include "xfer/context.h"

namespace {

SavedLine& saved() { return xfer::context().saved_line; }

void reopen(int xon_xoff, int tx_timeout) {
    const setup_block& l = live();
    com_close();
    com_open(l.com_port, static_cast<char>(l.parity), l.stop_bits, l.data_bits, l.baud_code,
             l.rts_cts, xon_xoff, tx_timeout, l.irq);
    row0_line_settings();
}

// Opens the status window, conditions the line, sets the mode variables,
// runs the engine, restores the line and reports.
template <class Engine>
int run_engine(int direction, int crc, int one_k, int batch, int show_result, Engine engine) {
    xfer_status_open(direction);
    xfer_force_8n1();
    xm_mode() = XmMode{crc, one_k, batch};
    int r = engine();
    xfer_restore_line();
    if (show_result) xfer_show_result(r == 0);
    xfer_status_close();
    return r == 0 ? 1 : 0;
}

}  // namespace

void xfer_force_8n1() {
    setup_block& l = live();
    saved() = {l.parity, l.data_bits, l.stop_bits, true};
    l.parity = 'N';
    l.data_bits = 8;
    l.stop_bits = 1;
    reopen(0, 15);
}

void xfer_restore_line() {
    setup_block& l = live();
    if (saved().saved) {
        l.parity = saved().parity;
        l.data_bits = saved().data_bits;
        l.stop_bits = saved().stop_bits;
        saved().saved = false;
    }
    reopen(l.xon_xoff, l.tx_timeout);
}

int xfer_xmodem_receive(int variant, const char* file_name, int show_result) {
    int crc = variant == 1 ? 0 : 1, one_k = variant == 2 ? 1 : 0;
    return run_engine(1, crc, one_k, 0, show_result,
                      [&] { return xm_receive(file_name, nullptr); });
}

int xfer_xmodem_send(int variant, const char* file_name, int show_result) {
    xfer_file_entry one{file_name ? file_name : "", file_name ? file_name : "", nullptr};
    return run_engine(2, 1, variant == 1 ? 1 : 0, 0, show_result, [&] { return xm_send(&one); });
}

int xfer_ymodem_receive(int variant, const char* dir, int show_result) {
    return run_engine(1, 1, 1, variant == 1 ? 2 : 1, show_result,
                      [&] { return xm_receive(nullptr, dir); });
}

int xfer_ymodem_send(const xfer_file_entry* list, int show_result) {
    return run_engine(2, 1, 1, 1, show_result, [&] { return xm_send(list); });
}
