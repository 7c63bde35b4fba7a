// B+ uploads (the PC sends the file the host names) and downloads.
#include <algorithm>

#include "xfer/bplus_xfer.h"

namespace {

// The length in a "T" "I" packet: decimal digits from the fourth data byte.
long info_length(const Bplus& s) {
    long v = 0;
    // The first data byte is the 'I' and the next two are skipped. With "1024" from index 3 on, v
    // goes 1, 10, 102, 1024; without a digit there the result is 0, which the caller does not
    // show.
    for (int i = 3, digits = 0; i < s.rx_len && digits < 12; ++i, ++digits) {
        uint8_t c = s.rx_data[i];
        if (c < '0' || c > '9') break;
        v = v * 10 + (c - '0');
    }
    return v;
}

}  // namespace

BpStep bplus_upload(Bplus& s, const std::string& host_name) {
    // The host chooses the name: only a plain name of the transfer directory
    // is opened, never a path to elsewhere.
    long size = 0;
    // The name is checked before the store sees it, so a name with a separator is refused without
    // an attempt to open it.
    if (!bplus_plain_name(host_name) || !s.files.open_read(host_name, &size)) {
        s.status.show_status("Cannot find file...");
        return bplus_fail(s, 'E');
    }
    s.status.show_file_size(size);
    s.status.show_file_name(host_name.c_str());
    long pos = 0;
    int n;
    do {
        // The file is read straight into the slot that bplus_send_packet will transmit, which
        // saves a copy; the slot has to be looked up anew for each block because sending moves it
        // on.
        BplusSlot& slot = bplus_next_slot(s);
        n = s.files.read(slot.data, s.data_size);
        if (n < 0) break;
        if (n > 0) {
            s.status.show_status("Sending Data");
            slot.type = 'N';
            if (bplus_send_packet(s, n) != BpStep::Ok) {
                s.files.close();
                return BpStep::Failed;
            }
            // Counts bytes sent, which may run ahead of what the host has acknowledged by the
            // packets still in the window.
            pos += n;
            s.status.show_bytes(pos);
        }
    } while (n == s.data_size);
    s.files.close();
    if (n < 0) {
        s.status.show_status("Read failure...");
        return bplus_fail(s, 'E');
    }
    BplusSlot& end = bplus_next_slot(s);
    end.type = 'T';
    end.data[0] = 'C';
    // Only once the host has acknowledged everything is the file delivered.
    if (bplus_send_packet(s, 1) != BpStep::Ok || bplus_flush_acks(s) != BpStep::Ok)
        return BpStep::Failed;
    s.status.show_status("Transfer Complete");
    return BpStep::Ok;
}

namespace {

// A download that ends early keeps what arrived; the end says so, and why.
void kept_partial(Bplus& s, const std::string& name, long pos, XferReason why) {
    XferEnd end;
    end.reason = why;
    end.kept_name = name;
    end.kept_bytes = pos;
    s.status.show_end(end);
}

}  // namespace

BpStep bplus_download(Bplus& s, const std::string& host_name) {
    std::string name = bplus_base_name(host_name);
    if (name.empty() || !s.files.create(name)) {
        s.status.show_status("Cannot create file...");
        // An empty name was refused before the disk was touched, so no write error is reported for
        // it.
        if (!name.empty()) {
            XferEnd end;
            end.reason = XferReason::CannotWrite;
            end.dir = s.files.where();
            s.status.show_end(end);
        }
        return bplus_fail(s, 'E');
    }
    // This acknowledges the request itself. It waits until the file exists, because a failure
    // packet has to go out instead when it cannot be created.
    bplus_send_ack(s);
    s.status.show_file_name(name.c_str());
    long pos = 0;
    for (;;) {
        s.status.show_status("Receiving Data");
        if (bplus_read_packet(s) != BpStep::Ok) {
            s.files.close();
            s.status.show_status("Aborting...");
            // silent tells whether the last attempt to get a byte timed out. A user's cancel
            // during such a silence must not be reported as a host that does not answer.
            kept_partial(s, name, pos,
                         s.silent && !s.user_cancelled ? XferReason::NoAnswer : XferReason::None);
            return BpStep::Failed;
        }
        if (s.rx_type == 'N') {
            // Written before it is acknowledged, so the host never takes a block as received that
            // the store did not accept in full. After a short write pos still holds the total of
            // the complete blocks.
            if (s.files.write(s.rx_data, s.rx_len) != s.rx_len) {
                s.files.close();
                s.status.show_status("Write failure...");
                kept_partial(s, name, pos, XferReason::DiskFull);
                return bplus_fail(s, 'E');
            }
            bplus_send_ack(s);
            pos += s.rx_len;
            s.status.show_bytes(pos);
        } else if (s.rx_type == 'T') {
            // An empty 'T' packet gives 0, which matches neither letter and ends in the error
            // branch below.
            uint8_t what = s.rx_len > 0 ? s.rx_data[0] : 0;
            if (what == 'C') {
                s.status.show_status("End of file");
                s.files.close();
                bplus_send_ack(s);
                return BpStep::Ok;
            }
            if (what == 'I') {
                long len = info_length(s);
                // The announced length is for display; the 'C' packet, not a byte count, ends the
                // download.
                if (len > 0) s.status.show_file_size(len);
                bplus_send_ack(s);
                continue;
            }
            s.files.close();
            s.status.show_status("Error...aborting");
            kept_partial(s, name, pos, XferReason::None);
            return bplus_fail(s, 'N');
        } else if (s.rx_type == 'F') {
            // bplus_read_packet has taken over the failure packet's sequence number but sent no
            // answer, so the acknowledgement is sent here. Ok lets the main loop carry on with the
            // host.
            s.files.close();
            bplus_send_ack(s);
            s.status.show_status("Failure...aborting");
            kept_partial(s, name, pos, XferReason::None);
            return BpStep::Ok;
        }
        // Any other type is not acknowledged.
    }
}
