// Long packets on a line with errors: the sender's data packet length goes
// down when a packet fails and back up while packets get through, and a
// failed long packet of a stop-and-wait transfer is built again, shorter.
#include <algorithm>

#include "xfer/kermit_engine.h"

namespace kermit {
namespace {

// Doubled after this many data packets in a row acknowledged at the first
// sending.
constexpr int kCleanRun = 8;

bool long_agreed(const Kermit& k) { return k.params.long_len > k.params.spsiz; }

// The source again from the start of the file up to offset: false when the
// file cannot be read again.
bool source_back_to(Kermit& k, long offset) {
    if (!k.fin || k.fin->rewind() != 0) return false;
    k.src.use_file(k.fin.get());
    while (k.src.consumed < offset) {
        size_t have = k.src.avail(1);
        if (have == 0) return false;
        size_t take = std::min(have, static_cast<size_t>(offset - k.src.consumed));
        k.src.pos += take;
        k.src.consumed += static_cast<long>(take);
    }
    return true;
}

}  // namespace

// Streaming (a reliable line) starts at the full length; otherwise the
// length starts lower and grows while the line stays clean, so a noisy
// line never has a window of the longest packets to repeat.
void length_start(Kermit& k) {
    k.clean_acks = 0;
    if (!long_agreed(k)) {
        k.cur_len = k.params.spsiz;
        return;
    }
    k.cur_len = k.params.streaming ? k.params.long_len : std::min(k.params.long_len, kLongDefault);
}

void length_error(Kermit& k) {
    k.clean_acks = 0;
    if (!long_agreed(k)) return;
    k.cur_len = std::max(k.params.spsiz, k.cur_len / 2);
}

void length_clean(Kermit& k) {
    if (!long_agreed(k) || k.cur_len >= k.params.long_len) return;
    if (++k.clean_acks < kCleanRun) return;
    k.clean_acks = 0;
    k.cur_len = std::min(k.params.long_len, k.cur_len * 2);
}

void retry_last(Kermit& k) {
    const bool long_data = k.sending && !k.win_active && k.last_type == 'D' && 
                           k.last_len > 2 * k.params.npad + kMaxLen + 3;
    if (!long_data) {
        if (k.sending && k.last_type == 'D') length_error(k);
        resend_last(k);
        return;
    }
    length_error(k);
    const int seq = k.pktnum;
    if (!source_back_to(k, k.pkt_offset)) {
        resend_last(k);
        return;
    }
    // The same packet number, the data from the same place, a shorter field.
    k.pktnum = seq_prev(seq);
    k.data_end = false;
    if (!send_data_packet(k) && !k.done) resend_last(k);
    k.sent_once = false;  // its ACK does not time the line
}

}  // namespace kermit
