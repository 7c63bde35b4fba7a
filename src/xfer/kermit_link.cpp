// Packets on the line: sending, resending, reading a packet line, pauses.
#include <algorithm>
#include <cstring>
#include <string>

#include "xfer/kermit_engine.h"
#include "xfer/xfer_quiet.h"

namespace kermit {
namespace {

// Moves what the line holds into the engine's input buffer; returns the
// count. A full buffer during a pause is dropped rather than waited on.
size_t fill(Kermit& k) {
    // Once everything has been read, both indexes return to 0 and the whole buffer is free.
    // Otherwise a full buffer gets room by moving its unread tail to the front.
    if (k.in_pos == k.in_end) k.in_pos = k.in_end = 0;
    if (k.in_end == kInBuf && k.in_pos > 0) {
        std::memmove(k.in, k.in + k.in_pos, k.in_end - k.in_pos);
        k.in_end -= k.in_pos;
        k.in_pos = 0;
    }
    // A return of 0 means either that nothing arrived or that all kInBuf bytes are still unread,
    // so a caller waiting for input must consume the buffer first.
    if (k.in_end == kInBuf) return 0;
    int n = k.line.read(k.in + k.in_end, static_cast<int>(kInBuf - k.in_end));
    if (n <= 0) return 0;
    k.in_end += static_cast<size_t>(n);
    k.last_rx_ms = k.line.now_ms();
    return static_cast<size_t>(n);
}

// Nothing waits and nothing more can come: the line has closed.
bool line_closed(Kermit& k) { return k.in_pos == k.in_end && k.line.rx_count() == 0 && k.line.closed(); }

// The line closed under the transaction: it ends as an error would, with
// no error packet (nobody would read it).
char end_on_closed_line(Kermit& k, KermitPacket& pk) {
    k.out.error = true;
    k.out.error_ours = true;
    k.out.error_text = kLineClosed;
    pk.len = 0;
    return 'E';
}

// A windowed sender waiting for ACKs sends more as the line's transmit
// queue drains.
void pump(Kermit& k) {
    if (k.sending && k.win_active && (k.state == State::SendWindow || k.state == State::SendDrain)) window_pump(k);
    if (!k.sending && k.win_active) window_recv_idle(k);
}

}  // namespace

// Only sets flags. Both buttons cancel the current file; kCancelAll also ends the batch and sets
// user_abort, which makes read_packet return 'T' from its wait.
void check_buttons(Kermit& k) {
    int c = k.status.kermit_cancel();
    if (c == KermitStatus::kCancelFile) {
        k.cancel_file = true;
    } else if (c == KermitStatus::kCancelAll) {
        k.cancel_file = k.cancel_batch = true;
        k.user_abort = true;
    }
}

void drain_after_error(Kermit& k) {
    const uint64_t start = k.line.now_ms();
    uint64_t heard = start;
    bool in_packet = false, after_packet = false;
    std::string kept;
    for (;;) {
        while (k.in_pos < k.in_end) {
            const uint8_t c = k.in[k.in_pos++];
            const uint8_t c7 = c & 0x7f;
            if (c7 == kMark) {
                in_packet = true;
            } else if (in_packet) {
                if (c7 == kMyEol) in_packet = false, after_packet = true;
            } else if (c7 == 0 || (after_packet && c7 == '\n')) {
                // padding, or the line feed some Kermits put after a packet
            } else {
                after_packet = false;
                if (kept.size() < kMaxHandBack) kept.push_back(static_cast<char>(c));
            }
        }
        if (fill(k) > 0) {
            heard = k.line.now_ms();
            continue;
        }
        if (line_closed(k)) break;
        const uint64_t until = std::min(heard + kDrainQuietMs, start + kDrainMaxMs);
        if (k.line.now_ms() >= until) break;
        k.line.wait(until);
    }
    if (!kept.empty()) k.line.hand_back(reinterpret_cast<const uint8_t*>(kept.data()), static_cast<int>(kept.size()));
}

// Bytes may already have moved from the line into k.in, so both places count.
bool input_waiting(Kermit& k) { return k.in_pos < k.in_end || k.line.rx_count() > 0; }

void discard_input(Kermit& k) {
    k.in_pos = k.in_end = 0;
    k.line.flush_rx();
}

// Leaves arriving bytes in the line's own queue, unlike pause_ms, which reads them into k.in.
void wait_ms(Kermit& k, uint64_t ms) {
    uint64_t deadline = k.line.now_ms() + ms;
    while (k.line.now_ms() < deadline) k.line.wait(deadline);
}

void pause_ms(Kermit& k, uint64_t ms) {
    uint64_t deadline = k.line.now_ms() + ms;
    for (;;) {
        fill(k);
        if (k.in_end == kInBuf && k.in_pos == 0) k.in_end = 0;
        if (k.line.now_ms() >= deadline) return;
        k.line.wait(deadline);
    }
}

void send_packet(Kermit& k, char type, int seq, const uint8_t* data, int len) {
    k.last_len = kermit_frame(k.params, k.parity, (type == 'S' || type == 'I') ? 1 : k.chk, type, seq,
                              data, len, k.last);
    k.last_type = type;
    k.line.write(k.last, k.last_len);
    k.out.line_bytes_out += k.last_len;
    k.sent_at_ms = k.line.now_ms();
    k.sent_once = true;
}

void send_text_packet(Kermit& k, char type, int seq, const std::string& text) {
    KermitSource s;
    s.use_text(text);
    uint8_t field[kMaxLen];
    int n = kermit_get_data(k.params, s, kermit_field_limit(k.params.spsiz, k.chk), field);
    send_packet(k, type, seq, field, n);
}

// Repeats the stored frame byte for byte, so parameters changed since then do not alter it. Before
// the first send last_len must be 0 or less for this to do nothing.
void resend_last(Kermit& k) {
    if (k.last_len <= 0) return;
    k.line.write(k.last, k.last_len);
    k.out.line_bytes_out += k.last_len;
    k.sent_once = false;  // its ACK no longer times the line
}

uint64_t quiet_ms(const Kermit& k, uint64_t fixed_ms) {
    const int longest = std::max(kMyMaxl, kermit_long_accept(k.params)) + kLongHeader;
    return std::min(fixed_ms, xfer_quiet_ms(longest, k.line.baud_code(), k.line.slack_ms()));
}

// Throws away input until none has come for quiet ms. Here fill serves only to notice arrivals;
// the next pass discards what it read.
void purge_until_quiet(Kermit& k, uint64_t quiet, uint64_t max_ms) {
    const uint64_t start = k.line.now_ms();
    uint64_t heard = start;
    for (;;) {
        discard_input(k);
        if (fill(k) > 0) {
            heard = k.line.now_ms();
            continue;
        }
        const uint64_t until = std::min(heard + quiet, start + max_ms);
        if (k.line.now_ms() >= until) break;
        k.line.wait(until);
    }
    // Drops what may have come in since the last fill.
    discard_input(k);
}

// Unlike purge_until_quiet this reads nothing: a change in rx_count counts as activity, and the
// bytes stay queued for the next read.
void wait_until_quiet(Kermit& k, uint64_t quiet, uint64_t max_ms) {
    const uint64_t start = k.line.now_ms();
    uint64_t heard = start;
    int seen = k.line.rx_count();
    for (;;) {
        const int now_count = k.line.rx_count();
        if (now_count != seen) {
            seen = now_count;
            heard = k.line.now_ms();
        }
        const uint64_t until = std::min(heard + quiet, start + max_ms);
        if (k.line.now_ms() >= until) break;
        k.line.wait(until);
    }
}

bool packet_waiting(Kermit& k) {
    fill(k);
    if (line_closed(k)) return true;
    return std::memchr(k.in + k.in_pos, kMyEol, k.in_end - k.in_pos) != nullptr;
}

char read_packet(Kermit& k, KermitPacket& pk) {
    // A long packet's line when long packets were offered, else a normal one.
    static thread_local uint8_t line[kMaxLongLine + 1];
    const int offered = kermit_long_accept(k.params);
    const int max_long = offered > 0 ? std::min(kMaxLongLen, offered + kLongSlack) : 0;
    const int line_max = max_long > 0 ? kMaxLongLine : kMaxLine;
    int n = 0;
    bool eol = false;
    if (k.parity != 'E' && k.parity != 'O') {
        uint64_t deadline = k.line.now_ms() + static_cast<uint64_t>(k.params.timeout) * 1000;
        for (;;) {
            while (k.in_pos < k.in_end && n < line_max) {
                uint8_t c = k.in[k.in_pos++];
                if (c == kMyEol) {
                    eol = true;
                    break;
                }
                line[n++] = c;
            }
            if (eol || n >= line_max) break;
            if (fill(k) > 0) continue;
            if (line_closed(k)) return end_on_closed_line(k, pk);
            if (k.line.now_ms() >= deadline) break;
            pump(k);
            k.line.wait(window_wake(k, deadline));
            if (k.in_pos == k.in_end && k.line.rx_count() == 0) {
                check_buttons(k);
                if (k.user_abort) return 'T';
            }
        }
    } else {
        // With parity the characters come one at a time, each within a
        // second; seven silent seconds in a row end the read.
        int silent = 0;
        while (n < line_max) {
            if (k.in_pos < k.in_end) {
                uint8_t c = k.in[k.in_pos++] & 0x7f;
                silent = 0;
                if (c == 0) continue;
                if (c == kMyEol) {
                    eol = true;
                    break;
                }
                line[n++] = c;
                continue;
            }
            if (fill(k) > 0) continue;
            if (line_closed(k)) return end_on_closed_line(k, pk);
            uint64_t deadline = k.line.now_ms() + 1000;
            while (fill(k) == 0 && k.line.now_ms() < deadline) {
                pump(k);
                k.line.wait(window_wake(k, deadline));
            }
            if (k.in_pos == k.in_end) {
                if (++silent >= 7) break;
                check_buttons(k);
                if (k.user_abort) return 'T';
            }
        }
    }
    if (n == 0 && !eol) return 'T';
    k.out.line_bytes_in += n + (eol ? 1 : 0);
    char t = kermit_parse(line, n, k.chk, pk, max_long);
    // Stop and wait: whatever else waits is stale. Not so while a windowed
    // sender may already have sent past the first data packet of a file,
    // nor while data streams (the receiver's next packets, the sender's
    // packets from the receiver).
    bool window_opening = k.params.windows && !k.sending && k.state == State::RecvAttr;
    bool streaming = k.params.streaming && ((!k.sending && (k.state == State::RecvAttr || k.state == State::RecvData)) ||
                                            (k.sending && k.state == State::SendData));
    // A receiver's packet again (its sender resent it before our ACK came)
    // is most often followed at once by the next packet, sent on that ACK:
    // it stays.
    bool again = !k.sending && t != 'Q' && pk.seq == seq_prev(k.pktnum);
    if (t != 'Q' && !k.win_active && !window_opening && !streaming && !again) discard_input(k);
    return t;
}

}  // namespace kermit
