// Streaming on a reliable line: the sender's data packets go with no ACK
// each, as fast as the line takes them; the receiver acknowledges only the
// header, attribute, end-of-file and end-of-batch packets. Anything lost
// or damaged ends the transfer with an error instead of a retry, since a
// reliable line does not lose data.
#include <algorithm>

#include "xfer/kermit_engine.h"

namespace kermit {
namespace {

int line_baud(const Kermit& k) { return std::max(k.line.baud_code(), 3) * 100; }

// Bytes kept queued on the line: a few packets, or 50 ms of the line.
int stream_keep(const Kermit& k) {
    const int packet = std::max(k.cur_len, k.params.spsiz) + 2 * k.params.npad + 2 * kLongHeader;
    return std::max(4 * packet, line_baud(k) / 10 / 20);
}

// What the receiver sent while the data streams: its error packet, an ACK
// that asks to stop the file or the batch, or a NAK (a packet of ours went
// missing). False when the transfer has ended.
bool take_reply(Kermit& k) {
    const char t = read_packet(k, k.pk);
    if (t == 'E') {
        take_error(k);
        return false;
    }
    if (t == 'N' || t == 'Q') {
        end_with_error(k, kStreamError);
        return false;
    }
    if (t == 'Y') ack_says_stop(k);
    return true;
}

}  // namespace

void stream_file(Kermit& k) {
    for (;;) {
        check_buttons(k);
        if (k.user_abort || k.done) return;
        if (k.cancel_file || k.cancel_batch) break;
        if (packet_waiting(k)) {
            if (!take_reply(k)) return;
            continue;
        }
        const int pending = k.line.tx_pending();
        if (pending > stream_keep(k)) {
            const int over = pending - stream_keep(k) / 2;
            const uint64_t ms = std::max<uint64_t>(1, static_cast<uint64_t>(over) * 10000 / line_baud(k));
            k.line.wait(k.line.now_ms() + ms);
            continue;
        }
        if (!send_data_packet(k)) break;  // the end of the data, or an error packet sent
    }
    if (!k.done) send_eof(k, k.cancel_file || k.cancel_batch);
}

}  // namespace kermit
