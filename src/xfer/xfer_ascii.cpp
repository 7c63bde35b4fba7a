// Plain ASCII transfers: the file's bytes as stored, ended by Ctrl-Z
// (unless korvex.conf's ascii_send_ctrl_z says no), paced as the live
// port's COMn.char_delay, COMn.line_delay and COMn.echo_wait say.
#include "platform/bell.h"
#include "platform/clock.h"
#include "platform/idle.h"
#include "serial/com.h"
#include "serial/pacer.h"
#include "settings/setup.h"
#include "settings/conf.h"
#include "xfer/xfer_front.h"

namespace {
constexpr uint8_t kCtrlZ = 26;
constexpr int kChunk = 128;

// Sends a chunk paced, waiting between its steps; -2 when the line gave
// up, -1 when the transfer was cancelled.
int send_paced(serial::PacedSend& ps) {
    // A step that returns a negative value ends the send with -2; otherwise the value is the time
    // at which the next step is due.
    while (!ps.done()) {
        const int64_t due = ps.step(platform::millis());
        if (due < 0) return -2;
        // Tested before the cancel poll, so a chunk whose last step has gone out returns 0 at
        // once, without a wait or a -1.
        if (ps.done()) break;
        if (xfer_cancel_requested()) return -1;
        platform::idle_until(static_cast<uint64_t>(due));
    }
    return 0;
}

}  // namespace

XferResult xfer_ascii_send(const XferProtocol& p, const XferRequest& r) {
    const char* file_name = r.file_name.c_str();
    long size = 0;
    auto file = xfer_disk_files().open_read(r.file_name, &size);
    // The line is not yet conditioned and no status window is open, so this return has nothing to
    // undo.
    if (!file) return XferResult::Failed;
    xfer_condition_line(p.line, XferDirection::Send);
    xfer_status_open(XferDirection::Send);
    xfer_show_protocol(p.shown);
    xfer_show_file_name(file_name);
    xfer_show_file_size(size);
    xfer_show_status("Sending data");
    xfer_show_bytes(0);
    // Stands unless the loop sets another result: the loop condition and the paced -1 both leave
    // it as it is.
    XferResult result = XferResult::Cancelled;
    long total = 0;
    uint8_t buf[kChunk];
    const serial::Pacing pacing = serial::port_pacing(live().com_port);
    serial::PacedSend paced({}, pacing);
    while (!xfer_cancel_requested()) {
        long n = file->read(buf, kChunk);
        if (n < 0) n = 0;
        total += n;
        xfer_show_bytes(total);
        int w = 0;
        if (n > 0 && pacing.any()) {
            paced.append(std::string(reinterpret_cast<const char*>(buf), static_cast<size_t>(n)));
            w = send_paced(paced);
            // Here -1 is a cancel, but from com_write it counts as a failure below, so this test
            // must stay inside the paced branch.
            if (w == -1) break;  // cancelled
        } else if (n > 0) {
            w = com_write(buf, static_cast<int>(n));
        }
        if (w == -1 || w == -2) {
            result = XferResult::Failed;
            break;
        }
        // A short chunk marks the end: 300 bytes go as 128, 128 and 44, while 256 bytes need a
        // third read of 0 to finish.
        if (n < kChunk) {
            result = XferResult::Complete;
            break;
        }
    }
    // Each way out of the loop comes through here, so a cancelled or failed send can end with
    // Ctrl-Z too.
    if (conf_ascii_ctrl_z()) com_putc(kCtrlZ);
    alert_chirps();
    file->close();
    xfer_report(p, r, result);
    xfer_status_close();
    xfer_restore_line();
    return result;
}

XferResult xfer_ascii_receive(const XferProtocol& p, const XferRequest& r) {
    const char* file_name = r.file_name.c_str();
    auto file = xfer_disk_files().create(r.file_name);
    if (!file) return XferResult::Failed;
    xfer_condition_line(p.line, XferDirection::Receive);
    com_putc(13);
    xfer_status_open(XferDirection::Receive);
    xfer_show_protocol(p.shown);
    xfer_show_file_name(file_name);
    xfer_show_status("Waiting for data");
    long total = 0;
    bool receiving = false, done = false, cancelled = false;
    uint8_t buf[kChunk];
    while (!done) {
        xfer_show_bytes(total);
        int n = 0;
        while (n < kChunk) {
            while (com_rx_count() == 0 && !done) {
                // A silent line still gets its cancel poll about once a second, because the wait
                // is limited to 1000 ms.
                if (xfer_cancel_requested()) done = cancelled = true;
                else platform::idle_until(platform::millis() + 1000);
            }
            if (done) break;
            uint8_t b = static_cast<uint8_t>(com_getc());
            // The first byte of value 26 ends the file and is not stored.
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
        // The wait loop polls for a cancel only while the receive queue is empty, so a steady
        // stream needs this poll after each full chunk.
        if (xfer_cancel_requested()) {
            cancelled = true;
            break;
        }
        total += kChunk;
    }
    alert_chirps();
    file->close();
    const XferResult result = cancelled ? XferResult::Cancelled : XferResult::Complete;
    xfer_report(p, r, result);
    xfer_status_close();
    xfer_restore_line();
    return result;
}
