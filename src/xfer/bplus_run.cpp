// B+ main loop: answers the host's ENQ, takes its packets and runs the
// transfers they ask for.
#include <algorithm>

#include "xfer/bplus.h"
#include "xfer/bplus_xfer.h"
#include "xfer/protocols.h"

namespace {

// A wait with this deadline never times out, because silence between packets is no error; after
// each wait the loops look at the cancel buttons and the line again.
constexpr uint64_t kNoDeadline = UINT64_MAX;

// The PC's transport parameters: window, receive window, block size (in
// 128-byte units), check method, then two bytes, the quote mask (ETX and
// ENQ; DLE, XON, XOFF, NAK; nothing of 128..159), and four closing bytes.
constexpr uint8_t kPcParams[kBpParamCount] = {1, 1, 8, 1, 1, 0, 0x14, 0, 0xD4,
                                              0, 0, 0, 0, 0, 0, 0,    0, 1};

void answer_enq(Bplus& s) {
    // The closing DLE and '0' are what bplus_send_ack sends for sequence 0, the number the reset
    // below sets, so the host's next packet is expected to carry 1.
    const uint8_t reply[] = {kBpDle, '+', '+', kBpDle, '0'};
    for (uint8_t b : reply) s.line.putc(b);
    bplus_reset_link(s);
}

BpStep send_and_flush(Bplus& s, uint8_t type, const uint8_t* data, int len) {
    // bplus_send_packet looks up the next slot again and gets this same one, since releasing older
    // slots moves head and outstanding by equal amounts.
    BplusSlot& slot = bplus_next_slot(s);
    slot.type = type;
    std::copy(data, data + len, slot.data);
    if (bplus_send_packet(s, len) != BpStep::Ok) return BpStep::Failed;
    return bplus_flush_acks(s);
}

BpStep transport_params(Bplus& s) {
    uint8_t p[4] = {};
    // Copied before sending, because waiting for the acknowledgement can read another packet into
    // rx_data. Bytes missing from a short packet count as 0.
    std::copy(s.rx_data, s.rx_data + std::min(s.rx_len, 4), p);
    std::copy(p, p + 4, s.host_params);
    // The answer still goes out under the old check method and window; the agreed ones apply once
    // it is acknowledged.
    if (send_and_flush(s, '+', kPcParams, kBpParamCount) != BpStep::Ok) return BpStep::Failed;
    s.host_p1 = std::min<int>(p[0], 1);
    s.window = std::min<int>(p[1], 1) == 1 ? 2 : 1;
    // A host value of 16 is cut to 8 and gives 1024 bytes; 0 is taken as 4 and gives 512.
    int blocks = std::min<int>(p[2], 8);
    if (blocks == 0) blocks = 4;
    s.data_size = blocks * 128;
    s.use_crc = std::min<int>(p[3], 1) == 1;
    s.params_done = true;
    s.high_unquote = false;
    return BpStep::Ok;
}

BpStep transfer_request(Bplus& s) {
    // A refusal the host acknowledges returns Ok, so the main loop goes on listening.
    if (s.rx_len < 2 || (s.rx_data[0] != 'U' && s.rx_data[0] != 'D') ||
        (s.rx_data[1] != 'A' && s.rx_data[1] != 'B'))
        return bplus_fail(s, 'N');
    std::string name;
    for (int i = 2; i < s.rx_len && s.rx_data[i] != 0; ++i)
        name.push_back(static_cast<char>(s.rx_data[i]));
    return s.rx_data[0] == 'U' ? bplus_upload(s, name) : bplus_download(s, name);
}

// After a DLE in the main loop: Ok when the packet was handled or dropped.
BpStep handle_packet(Bplus& s) {
    int c;
    for (;;) {
        if (s.status.cancel_requested()) {
            s.status.show_status("Remote cancel");
            bplus_fail(s, 'A');
            return BpStep::Failed;
        }
        if (s.line.rx_count() > 0) {
            c = s.line.getc() & 0xFF;
            break;
        }
        s.line.wait(kNoDeadline);
    }
    if (c != 'B') return BpStep::Ok;  // e.g. a late acknowledgement
    // A new packet from the host ends the wait for older acknowledgements; with the slots cleared,
    // the reply is not held back by them.
    s.head = 0;
    s.outstanding = 0;
    s.high_unquote = !s.params_done;
    if (bplus_read_packet(s, true) != BpStep::Ok) return BpStep::Failed;
    switch (s.rx_type) {
        case '+':
            return transport_params(s);
        case '?': {
            const uint8_t yes = 1;
            return send_and_flush(s, '?', &yes, 1);
        }
        case 'T':
            return transfer_request(s);
        default:
            return bplus_fail(s, 'N');
    }
}

}  // namespace

BplusEnd bplus_run(Bplus& s, bool enq_pending) {
    s.status.show_protocol(xfer_shown(XferProtocolId::Bplus));
    s.status.show_status("Holding for start");
    bplus_reset_link(s);
    bool pending = enq_pending;
    for (;;) {
        int c;
        if (pending) {
            c = kBpEnq;
            pending = false;
        } else {
            if (s.status.cancel_requested()) {
                s.status.show_status("Remote cancel");
                bplus_fail(s, 'A');
                return kBpEndCancelled;
            }
            if (s.line.rx_count() == 0) {
                s.line.wait(kNoDeadline);
                continue;
            }
            // The parity bit is dropped here, so an ENQ arriving as 0x85 still counts as 0x05.
            c = s.line.getc() & 0x7F;
        }
        if (c == kBpEnq) {
            answer_enq(s);
        } else if (c == kBpDle) {
            if (handle_packet(s) != BpStep::Ok) {
                s.status.show_status("Transfer Cancelled");
                return kBpEndFailed;
            }
        } else {
            // Any other byte means the host is back to plain text; that byte has already been
            // taken from the line.
            return kBpEndText;
        }
    }
}
