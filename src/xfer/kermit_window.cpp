// SuperKermit sliding windows: the sender's and the receiver's halves.
#include <algorithm>
#include <cstring>

#include "xfer/kermit_engine.h"

namespace kermit {
namespace {

void clear_slots(Kermit& k) {
    for (auto& s : k.slots) s = WindowSlot{};
    k.resend_n = 0;
    k.last_ack = -1;
    k.quiet_rounds = 0;
    k.naks_sent = 0;
    k.ack_repeats = 0;
    k.handovers = 0;
    for (auto& a : k.acks) a = AckMark{};
    k.ack_next = 0;
    k.early_off = false;
}

// Sender: packets sent and not yet slid out of the window.
int outstanding(const Kermit& k) { return seq_distance(k.win_low, seq_next(k.win_last)); }

int line_baud(const Kermit& k) { return std::max(k.line.baud_code(), 3) * 100; }

// Sender: the characters of one data packet on the line, at its current length.
int send_chars(const Kermit& k) {
    return std::max(k.cur_len, k.params.spsiz) + 2 * k.params.npad + 2 + (k.cur_len > kMaxLen ? kLongHeader : 0);
}

// Receiver: the characters of the longest data packet received in this
// transaction (at least a normal one of the longest I take).
int recv_chars(const Kermit& k) { return std::max(kMyMaxl + 6, k.rx_longest); }

// Notes a sending of the slot's packet handed to the line just now.
void note_handover(Kermit& k, WindowSlot& s) {
    s.sent_ms = k.line.now_ms();
    s.order = ++k.handovers;
}

void keep_copy(Kermit& k, int seq) {
    WindowSlot& s = k.slots[seq];
    std::memcpy(s.text, k.last, static_cast<size_t>(k.last_len));
    s.len = k.last_len;
    s.retries = 1;
    s.done = false;
    s.resent = false;
    s.early = false;
    s.overdue = 0;
    note_handover(k, s);
    s.first_order = s.order;
}

void ack_seq(Kermit& k, int seq) { send_packet(k, 'Y', seq, nullptr, 0); }

// Receiver: a loss seen (a gap, a damaged packet, a time-out, a packet
// again whose ACK was lost): for the next two windows of packets each ACK
// also repeats the one before, so that one more lost ACK does not hold
// the sender's window until its time-out. On a clean line each ACK goes
// once.
void note_loss(Kermit& k) { k.ack_repeats = 2 * std::max(k.params.window, 1); }

// The sender keeps at most this much queued on the line beyond what is
// being sent: about 20 ms of line time, and never less than two packets.
// A packet asked for again then goes out almost at once instead of behind
// a whole window of packets already handed to the line.
int tx_keep(Kermit& k) {
    int packet = send_chars(k);
    return std::max(2 * packet, line_baud(k) / 10 / 50);
}

int tx_room(Kermit& k) { return tx_keep(k) - k.line.tx_pending(); }

bool slot_waiting(const Kermit& k, int seq) {
    return seq_distance(k.win_low, seq) < outstanding(k) && !k.slots[seq].done && k.slots[seq].len > 0;
}

bool may_send_new(Kermit& k) {
    return !k.cancel_file && !k.cancel_batch && !k.data_end && !k.done && k.win_last != k.win_high &&
           !k.src.at_end();
}

bool has_work(Kermit& k) { return k.resend_n > 0 || may_send_new(k); }

// Keeps only the live requests (a slot slid out of the window and used
// again leaves an old entry behind).
void drop_stale_resends(Kermit& k) {
    bool seen[kSeqModulus] = {};
    int n = 0;
    for (int i = 0; i < k.resend_n; ++i) {
        int seq = k.resend[i];
        if (seen[seq] || !k.slots[seq].queued || !slot_waiting(k, seq)) continue;
        seen[seq] = true;
        k.resend[n++] = seq;
    }
    k.resend_n = n;
}

// Takes the oldest request off the resend queue; -1 when none is left.
int take_resend(Kermit& k) {
    while (k.resend_n > 0) {
        int seq = k.resend[0];
        std::memmove(k.resend, k.resend + 1, static_cast<size_t>(k.resend_n - 1) * sizeof k.resend[0]);
        --k.resend_n;
        if (k.slots[seq].queued && slot_waiting(k, seq)) {
            k.slots[seq].queued = false;
            return seq;
        }
    }
    return -1;
}

void nak_seq(Kermit& k, int seq) {
    WindowSlot& s = k.slots[seq];
    s.nak_last = ++k.naks_sent;
    if (!s.nak_first) s.nak_first = s.nak_last;
    send_packet(k, 'N', seq, nullptr, 0);
}

// Receiver: the first slot from low (up to high + 1) not yet received.
int first_missing(const Kermit& k) {
    int n = k.win_low;
    for (int i = 0; i <= seq_distance(k.win_low, k.win_high); ++i, n = seq_next(n))
        if (!k.slots[n].done) return n;
    return n;
}

void write_slot(Kermit& k, int seq) {
    WindowSlot& s = k.slots[seq];
    write_decoded(k, s.text, s.len);
    s = WindowSlot{};
}

// Receiver: how long a NAK is given before the same packet is asked for
// again: a whole window of the sender's packets may be queued ahead of
// the one sent again.
uint64_t renak_ms(Kermit& k) {
    // With long packets, a few of them: a sender keeps only so much queued
    // ahead of a resend.
    uint64_t window_chars = static_cast<uint64_t>(std::max(k.params.window, 1)) * (kMyMaxl + 6);
    window_chars = std::max<uint64_t>(window_chars, 4 * static_cast<uint64_t>(recv_chars(k)));
    return window_chars * 10000 / static_cast<uint64_t>(line_baud(k)) + 100;
}

// Receiver: asks for a missing packet unless it was asked for only just now.
void nak_missing(Kermit& k, int seq) {
    WindowSlot& s = k.slots[seq];
    uint64_t now = k.line.now_ms();
    if (s.retries > 0 && now - s.sent_ms < renak_ms(k)) return;
    ++s.retries;
    s.sent_ms = now;
    nak_seq(k, seq);
}

// Receiver: how far past low the last packet received lies, -1 for none.
int last_received(const Kermit& k) {
    int span = seq_distance(k.win_low, k.win_high);
    int last = -1;
    int n = k.win_low;
    for (int i = 0; i <= span; ++i, n = seq_next(n))
        if (k.slots[n].done) last = i;
    return last;
}

// Receiver: a packet sent again has arrived in answer to the first NAK
// that asked for it. A sender answers NAKs in the order they come, so a
// packet still missing whose latest NAK went before that one has had its
// NAK or its answer lost: it is asked for again at once.
void nak_overtaken(Kermit& k, int answered) {
    int n = k.win_low;
    for (int i = 0; i <= seq_distance(k.win_low, k.win_high); ++i, n = seq_next(n)) {
        WindowSlot& s = k.slots[n];
        if (s.done || !s.nak_last || s.nak_last >= answered) continue;
        ++s.retries;
        s.sent_ms = k.line.now_ms();
        nak_seq(k, n);
    }
}

// Receiver: every packet missing before the last one received is asked
// for (selective repeat); with none received beyond low, a damaged packet
// was most likely low itself.
void nak_gaps(Kermit& k, bool damaged) {
    int last = last_received(k);
    if (last < 0) {
        if (damaged) nak_missing(k, k.win_low);
        return;
    }
    int n = k.win_low;
    for (int i = 0; i < last; ++i, n = seq_next(n))
        if (!k.slots[n].done) {
            note_loss(k);
            nak_missing(k, n);
        }
}

}  // namespace

void window_start_sender(Kermit& k) {
    clear_slots(k);
    k.win_low = k.pktnum;
    k.win_high = seq_add(k.win_low, k.params.window - 1);
    k.win_last = k.pktnum;
    keep_copy(k, k.pktnum);
    k.win_active = true;
}

void window_start_receiver(Kermit& k) {
    clear_slots(k);
    k.win_low = k.pktnum;
    k.win_high = seq_add(k.win_low, k.params.window - 1);
    k.win_active = true;
}

int window_oldest(const Kermit& k) {
    if (k.sending) {
        int n = k.win_low;
        for (int i = 0; i < outstanding(k); ++i, n = seq_next(n))
            if (!k.slots[n].done) return n;
        return k.win_low;
    }
    return first_missing(k);
}

bool window_all_done(const Kermit& k) { return outstanding(k) == 0; }

namespace {

// The time the line takes to carry n characters at its live speed.
uint64_t chars_ms(const Kermit& k, int n) {
    return static_cast<uint64_t>(n) * 10000 / static_cast<uint64_t>(line_baud(k));
}

// How long the oldest packet's ACK may take, counted from when it could
// first have come: the learnt round trip and its deviation, never less
// than two whole packets at the live speed and a margin, never more than
// the time-out. Each resend of the packet for want of its ACK, and each
// resend that proved needless, doubles it.
uint64_t ack_allowance_ms(const Kermit& k, const WindowSlot& s) {
    uint64_t ceiling = static_cast<uint64_t>(std::max(k.params.timeout, 1)) * 1000;
    uint64_t floor = 2 * chars_ms(k, send_chars(k)) + 50;
    uint64_t t = k.rtt.timeout_ms(floor, ceiling, ceiling);
    return std::min(ceiling, t << std::min(s.overdue + k.backoff, 6));
}

// A packet's ACK cannot come before the ACKs of the packets handed to the
// line ahead of it: on a pty, a socket, a USB adapter or a modem, bytes
// handed over may wait far longer in buffers than any count tells. So the
// allowance runs from the later of its own hand-over and the latest ACK
// of a packet first handed over before it; while those keep arriving in
// order, it is not taken for lost. (An ACK answering a resend of such a
// packet counts too: a receiver that holds back its ACKs past a gap, as
// C-Kermit does, sends the held ones right after it.)
uint64_t late_at(const Kermit& k, const WindowSlot& s) {
    uint64_t start = s.sent_ms;
    for (const AckMark& a : k.acks)
        if (a.order && a.order < s.order) start = std::max(start, a.at_ms);
    return start + ack_allowance_ms(k, s);
}

// The packet holding the window whose ACK is awaited (-1 when none, or
// when a needless resend has shown this line's timing cannot be trusted:
// then only a NAK or the time-out sends it again).
int overdue_slot(const Kermit& k) {
    if (!k.win_active || !k.sending || k.done || k.early_off || outstanding(k) == 0) return -1;
    int seq = window_oldest(k);
    const WindowSlot& s = k.slots[seq];
    if (!slot_waiting(k, seq) || s.queued) return -1;
    return seq;
}

void queue_resend(Kermit& k, int seq, bool early) {
    if (k.resend_n == kSeqModulus) drop_stale_resends(k);
    k.slots[seq].queued = true;
    k.slots[seq].early = early;
    k.resend[k.resend_n++] = seq;
}

// The oldest packet's ACK is clearly late: the receiver most likely lost
// it and says nothing (C-Kermit acknowledges nothing past a gap until the
// gap is filled), or its NAK or our ACK was lost. It goes again now rather
// than after the whole time-out. This does not count as a retry: the
// time-out still ends a transfer whose peer has gone.
void resend_if_late(Kermit& k) {
    int late = overdue_slot(k);
    if (late < 0 || k.line.now_ms() < late_at(k, k.slots[late])) return;
    ++k.slots[late].overdue;
    queue_resend(k, late, true);
}

// A resend for want of an ACK whose packet's first sending was answered
// after all: the allowance was too short for this line. It is doubled,
// and no packet of this file goes again before the time-out.
void needless_resend(Kermit& k) {
    k.early_off = true;
    k.backoff = std::min(k.backoff + 1, 6);
}

// An ACK for the slot's latest sending (as far as can be told) arrived.
// A packet sent once gives a round-trip sample; one sent again does not
// (the ACK may answer either sending). An ACK that answers an early resend
// sooner than half the shortest round trip seen answered the first
// sending: the resend was needless. (The order of ACKs cannot tell: a
// receiver that holds back its ACKs past a gap answers the packets after
// a resend only once the resend has come.)
void note_ack(Kermit& k, WindowSlot& s, uint64_t now) {
    uint64_t took = now > s.sent_ms ? now - s.sent_ms : 0;
    if (!s.resent) {
        k.rtt.sample(took * 1000);
    } else if (s.early && took * 2000 < k.rtt.min_us) {
        needless_resend(k);
    }
    k.acks[k.ack_next] = {s.first_order, now};
    k.ack_next = (k.ack_next + 1) % kAckMarks;
}

}  // namespace

void window_pump(Kermit& k) {
    resend_if_late(k);
    while (!k.done && tx_room(k) > 0) {
        // Packets asked for again go first, even with input waiting.
        int seq = take_resend(k);
        if (seq >= 0) {
            WindowSlot& s = k.slots[seq];
            s.resent = true;
            k.line.write(s.text, s.len);
            k.out.line_bytes_out += s.len;
            note_handover(k, s);
            continue;
        }
        if (!may_send_new(k) || input_waiting(k) || !send_data_packet(k)) break;
        keep_copy(k, k.pktnum);
        k.win_last = k.pktnum;
    }
}

namespace {

// Receiver: a gap on a line gone quiet means the sender waits for it, its
// packet sent again having been lost as well; the gaps are asked for again
// well before the time-out, once per quiet stretch. With the window's last
// packet received the sender can send nothing new, only what it was asked
// for again, so a short silence already means the request or its answer
// was lost.
uint64_t gap_quiet_ms(Kermit& k) {
    uint64_t packets = static_cast<uint64_t>(2 * recv_chars(k)) * 10000 / static_cast<uint64_t>(line_baud(k));
    uint64_t base = (k.slots[k.win_high].done ? 20 : 300) + packets;
    return base << std::min(k.quiet_rounds, 6);  // doubled each time nothing came of it
}

bool receiver_waits(const Kermit& k) { return k.win_active && !k.sending && k.state == State::RecvWindow && !k.done; }

// Receiver: the quiet line is worth a NAK: a gap before a packet received,
// or, with long packets, low itself.
bool idle_asks(const Kermit& k) { return last_received(k) >= 0 || k.rx_longest > kMyMaxl + 6; }

}  // namespace

void window_recv_idle(Kermit& k) {
    if (!receiver_waits(k) || !idle_asks(k) || input_waiting(k)) return;
    if (k.line.now_ms() < k.last_rx_ms + gap_quiet_ms(k)) return;
    int last = last_received(k);
    if (last < 0) {
        // Long packets, nothing after low: low itself was lost whole (its
        // MARK or end of line damaged), and a sender of long packets may
        // have no other on the way. Asking for it (for a packet not yet
        // sent this stands for the ACK of the one before) saves the
        // sender's time-out.
        note_loss(k);
        nak_seq(k, k.win_low);
        k.last_rx_ms = k.line.now_ms();
        ++k.quiet_rounds;
        return;
    }
    int n = k.win_low;
    for (int i = 0; i < last; ++i, n = seq_next(n))
        if (!k.slots[n].done) {  // not a retry: the time-out still ends a dead transfer
            note_loss(k);
            k.slots[n].sent_ms = k.line.now_ms();
            nak_seq(k, n);
        }
    k.last_rx_ms = k.line.now_ms();
    ++k.quiet_rounds;
}

uint64_t window_wake(Kermit& k, uint64_t deadline) {
    if (receiver_waits(k) && idle_asks(k))
        return std::min(deadline, std::max(k.last_rx_ms + gap_quiet_ms(k), k.line.now_ms() + 1));
    if (!k.win_active || !k.sending) return deadline;
    int late = overdue_slot(k);
    if (late >= 0) deadline = std::min(deadline, std::max(late_at(k, k.slots[late]), k.line.now_ms() + 1));
    if (!has_work(k)) return deadline;
    int over = std::max(1, tx_keep(k) / 2 - tx_room(k));
    uint64_t at = k.line.now_ms() +
                  std::max<uint64_t>(1, static_cast<uint64_t>(over) * 10000 / static_cast<uint64_t>(line_baud(k)));
    return std::min(deadline, at);
}

void window_fill(Kermit& k) {
    window_pump(k);
    // The end of the data is noticed here, on an ACK or NAK, so the engine
    // can act on it.
    if (!k.cancel_file && !k.cancel_batch && !k.data_end && !k.done && k.src.at_end()) k.data_end = true;
}

void window_ack(Kermit& k, int seq) {
    if (seq_distance(k.win_low, seq) < outstanding(k) && !k.slots[seq].done) {
        WindowSlot& s = k.slots[seq];
        s.done = true;
        if (!s.resent) length_clean(k);
        note_ack(k, s, k.line.now_ms());
    }
    while (outstanding(k) > 0 && k.slots[k.win_low].done) {
        k.slots[k.win_low] = WindowSlot{};
        k.win_low = seq_next(k.win_low);
        k.win_high = seq_next(k.win_high);
    }
    window_fill(k);
}

bool window_nak(Kermit& k, int seq) {
    int slot = seq;
    if (!(seq_distance(k.win_low, seq) < outstanding(k) && k.slots[seq].len > 0)) {
        // A NAK for a packet not sent: the receiver has all it saw and waits
        // for more. With no room for more, one of our ACKs went missing, so
        // the oldest unacknowledged packet goes again and draws a fresh ACK.
        slot = -1;
        if (k.win_last == k.win_high && outstanding(k) > 0) slot = window_oldest(k);
    }
    if (slot >= 0 && !k.slots[slot].queued) {
        if (++k.slots[slot].retries > kMaxRetries) return false;
        length_error(k);
        queue_resend(k, slot, false);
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
    k.rx_longest = std::max(k.rx_longest, len + kLongHeader + 4);
    if (seq_in_window(seq, k.win_low, k.win_high)) {
        WindowSlot& s = k.slots[seq];
        int n = std::min(len, static_cast<int>(sizeof s.text));
        std::memcpy(s.text, data, static_cast<size_t>(n));
        s.len = n;
        bool answer = !s.done && s.nak_first > 0;
        if (s.done) note_loss(k);  // its ACK was lost
        s.done = true;
        k.quiet_rounds = 0;
        ack_seq(k, seq);
        if (answer) nak_overtaken(k, s.nak_first);
        // After a loss the ACK before goes again: a lost ACK would hold the
        // sender's window at that packet until its time-out, and an ACK the
        // sender already has is one it ignores.
        if (k.ack_repeats > 0) {
            --k.ack_repeats;
            if (k.last_ack >= 0 && k.last_ack != seq) ack_seq(k, k.last_ack);
        }
        k.last_ack = seq;
        if (seq % 4 == 0) kermit_screen(k, ScreenEvent::Bytes, k.file_bytes);
        window_flush(k);
        nak_gaps(k, false);  // gaps before this packet are asked for at once
        return true;
    }
    int behind = seq_distance(seq, k.win_low);
    if (behind >= 1 && behind <= ws) {
        note_loss(k);  // a packet again: its ACK was lost
        ack_seq(k, seq);
        return true;
    }
    int far = seq_add(k.win_low, 2 * ws - 1);
    if (far == k.win_low) far = seq_next(far);
    if (seq_in_window(seq, k.win_high, far) && !k.slots[k.win_low].done) return false;
    return true;
}

bool window_timeout(Kermit& k, int seq) {
    note_loss(k);
    if (k.damaged) {
        // A damaged packet: whatever it was, the gaps are asked for, each
        // no more often than a resend can take to arrive.
        nak_gaps(k, true);
        return true;
    }
    if (seq_in_window(seq, k.win_low, seq_next(k.win_high))) {
        if (k.slots[seq].done) {
            nak_seq(k, first_missing(k));
            return true;
        }
        if (++k.slots[seq].retries > kMaxRetries) return false;
        k.slots[seq].sent_ms = k.line.now_ms();
        nak_seq(k, seq);
        return true;
    }
    nak_seq(k, first_missing(k));
    return true;
}

void window_flush(Kermit& k) {
    while (k.slots[k.win_low].done) {
        write_slot(k, k.win_low);
        k.win_low = seq_next(k.win_low);
        k.win_high = seq_next(k.win_high);
    }
}

}  // namespace kermit
