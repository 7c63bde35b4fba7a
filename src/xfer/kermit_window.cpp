// SuperKermit sliding windows: the sender's and the receiver's halves.
#include <algorithm>
#include <cstring>

#include "xfer/kermit_engine.h"

namespace kermit {
namespace {

void clear_slots(Kermit& k) {
    for (auto& s : k.slots) {
        s.len = 0;
        s.retries = 0;
        s.done = false;
    }
}

int next(int n) { return (n + 1) & 63; }

// Sender: packets sent and not yet slid out of the window.
int outstanding(const Kermit& k) { return (k.win_last + 1 - k.win_low) & 63; }

void keep_copy(Kermit& k, int seq) {
    WindowSlot& s = k.slots[seq];
    std::memcpy(s.text, k.last, static_cast<size_t>(k.last_len));
    s.len = k.last_len;
    s.retries = 1;
    s.done = false;
}

void ack_seq(Kermit& k, int seq) { send_packet(k, 'Y', seq, nullptr, 0); }
void nak_seq(Kermit& k, int seq) { send_packet(k, 'N', seq, nullptr, 0); }

// Receiver: the first slot from low (up to high + 1) not yet received.
int first_missing(const Kermit& k) {
    int n = k.win_low;
    for (int i = 0; i <= ((k.win_high - k.win_low) & 63); ++i, n = next(n))
        if (!k.slots[n].done) return n;
    return n;
}

void write_slot(Kermit& k, int seq) {
    WindowSlot& s = k.slots[seq];
    write_decoded(k, s.text, s.len);
    s.len = 0;
    s.retries = 0;
    s.done = false;
}

}  // namespace

void window_start_sender(Kermit& k) {
    clear_slots(k);
    k.win_low = k.pktnum;
    k.win_high = (k.win_low + k.params.window - 1) & 63;
    k.win_last = k.pktnum;
    keep_copy(k, k.pktnum);
    k.win_active = true;
}

void window_start_receiver(Kermit& k) {
    clear_slots(k);
    k.win_low = k.pktnum;
    k.win_high = (k.win_low + k.params.window - 1) & 63;
    k.win_active = true;
}

int window_oldest(const Kermit& k) {
    if (k.sending) {
        int n = k.win_low;
        for (int i = 0; i < outstanding(k); ++i, n = next(n))
            if (!k.slots[n].done) return n;
        return k.win_low;
    }
    return first_missing(k);
}

bool window_all_done(const Kermit& k) { return outstanding(k) == 0; }

void window_fill(Kermit& k) {
    while (!k.cancel_file && !k.cancel_batch && !k.data_end && k.win_last != k.win_high && !input_waiting(k)) {
        if (!send_data_packet(k)) break;
        keep_copy(k, k.pktnum);
        k.win_last = k.pktnum;
    }
}

void window_ack(Kermit& k, int seq) {
    if (((seq - k.win_low) & 63) < outstanding(k)) k.slots[seq].done = true;
    while (outstanding(k) > 0 && k.slots[k.win_low].done) {
        k.slots[k.win_low] = WindowSlot{};
        k.win_low = next(k.win_low);
        k.win_high = next(k.win_high);
    }
    window_fill(k);
}

bool window_nak(Kermit& k, int seq) {
    int slot = seq;
    if (!(((seq - k.win_low) & 63) < outstanding(k) && k.slots[seq].len > 0)) {
        // A NAK for a packet not sent: the receiver has all it saw and waits
        // for more. With no room for more, one of our ACKs went missing, so
        // the oldest unacknowledged packet goes again and draws a fresh ACK.
        slot = -1;
        if (k.win_last == k.win_high && outstanding(k) > 0) slot = window_oldest(k);
    }
    if (slot >= 0) {
        WindowSlot& s = k.slots[slot];
        if (++s.retries > kMaxRetries) return false;
        k.line.write(s.text, s.len);
        k.out.line_bytes_out += s.len;
    }
    window_fill(k);
    return true;
}

// Receiver. A packet in the window is stored and acknowledged, and the
// window moves up over every packet received in order, so low is always the
// first packet missing and the window is exactly what the sender may send.
// A packet up to a window behind low is a duplicate whose ACK was lost: it
// is acknowledged again. Anything else cannot come from a sender keeping to
// the window.
bool window_data(Kermit& k, int seq, const uint8_t* data, int len) {
    int ws = k.params.window;
    if (in_window(seq, k.win_low, k.win_high)) {
        WindowSlot& s = k.slots[seq];
        int n = std::min(len, static_cast<int>(sizeof s.text));
        std::memcpy(s.text, data, static_cast<size_t>(n));
        s.len = n;
        s.done = true;
        ack_seq(k, seq);
        if (seq % 4 == 0) kermit_screen(k, ScreenEvent::Bytes, k.file_bytes);
        window_flush(k);
        // A gap before this packet: ask for the first missing one at once.
        if (k.slots[seq].done && !k.slots[k.win_low].done && k.slots[k.win_low].retries == 0) {
            nak_seq(k, k.win_low);
            k.slots[k.win_low].retries = 1;
        }
        return true;
    }
    int behind = (k.win_low - seq) & 63;
    if (behind >= 1 && behind <= ws) {
        ack_seq(k, seq);
        return true;
    }
    int far = (2 * ws + k.win_low - 1) & 63;
    if (far == k.win_low) far = next(far);
    if (in_window(seq, k.win_high, far) && !k.slots[k.win_low].done) return false;
    return true;
}

bool window_timeout(Kermit& k, int seq) {
    if (in_window(seq, k.win_low, next(k.win_high))) {
        if (k.slots[seq].done) {
            nak_seq(k, first_missing(k));
            return true;
        }
        if (++k.slots[seq].retries > kMaxRetries) return false;
        nak_seq(k, seq);
        return true;
    }
    nak_seq(k, first_missing(k));
    return true;
}

void window_flush(Kermit& k) {
    while (k.slots[k.win_low].done) {
        write_slot(k, k.win_low);
        k.win_low = next(k.win_low);
        k.win_high = next(k.win_high);
    }
}

}  // namespace kermit
