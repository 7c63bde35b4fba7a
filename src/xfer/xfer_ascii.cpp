// Plain ASCII transfers: the file's bytes as stored, ended by Ctrl-Z.
#include "settings/views.h"
#include "platform/bell.h"
#include "platform/clock.h"
#include "platform/idle.h"
#include "serial/com.h"
#include "xfer/xfer_front.h"

namespace {
constexpr uint8_t kCtrlZ = 26;
constexpr int kChunk = 128;
}  // namespace

void xfer_ascii_send(const char* file_name) {
    long size = 0;
    auto file = xfer_disk_files().open_read(file_name ? file_name : "", &size);
    if (!file) return;
    com_set_tx_timeout(15);
    xfer_status_open(XferDirection::Send);
    xfer_show_protocol("ASCII");
    xfer_show_file_name(file_name);
    xfer_show_file_size(size);
    xfer_show_status("Sending data");
    xfer_show_bytes(0);
    long total = 0;
    uint8_t buf[kChunk];
    while (!xfer_cancel_requested()) {
        long n = file->read(buf, kChunk);
        if (n < 0) n = 0;
        total += n;
        xfer_show_bytes(total);
        int w = n > 0 ? com_write(buf, static_cast<int>(n)) : 0;
        if (n < kChunk || w == -1 || w == -2) break;
    }
    com_putc(kCtrlZ);
    alert_chirps();
    file->close();
    xfer_status_close();
    com_set_tx_timeout(line_view().tx_timeout);
}

void xfer_ascii_receive(const char* file_name) {
    auto file = xfer_disk_files().create(file_name ? file_name : "");
    if (!file) return;
    com_putc(13);
    xfer_status_open(XferDirection::Receive);
    xfer_show_protocol("ASCII");
    xfer_show_file_name(file_name);
    xfer_show_status("Waiting for data");
    long total = 0;
    bool receiving = false, done = false;
    uint8_t buf[kChunk];
    while (!done) {
        xfer_show_bytes(total);
        int n = 0;
        while (n < kChunk) {
            while (com_rx_count() == 0 && !done) {
                if (xfer_cancel_requested()) done = true;
                else platform::idle_until(platform::millis() + 1000);
            }
            if (done) break;
            uint8_t b = static_cast<uint8_t>(com_getc());
            if (b == kCtrlZ) {
                done = true;
                break;
            }
            buf[n++] = b;
        }
        // What arrived before a cancel or the Ctrl-Z is kept.
        if (n > 0) file->write(buf, n);
        if (done) break;
        if (!receiving) {
            xfer_show_status("Receiving data");
            receiving = true;
        }
        if (xfer_cancel_requested()) break;
        total += kChunk;
    }
    alert_chirps();
    file->close();
    xfer_status_close();
}
