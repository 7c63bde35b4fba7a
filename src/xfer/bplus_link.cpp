// B+ link layer: sending packets through the window of outstanding slots,
// waiting for acknowledgements with resynchronisation, reading and checking
// the host's packets, failure packets.
#include <algorithm>

#include "xfer/bplus.h"
#include "xfer/xfer_quiet.h"

namespace {

constexpr int kTimeout = -1;
constexpr int kCancel = -3;

bool is_digit(int c) {
    return c >= '0' && c <= '9';
}

// Next byte within timeout_ms (the character time-out when 0); polls the
// cancel buttons first when asked.
int get_byte(Bplus& s, bool poll_cancel, uint64_t timeout_ms = 0) {
    if (timeout_ms == 0) timeout_ms = static_cast<uint64_t>(s.char_timeout_ms);
    const uint64_t deadline = s.line.now_ms() + timeout_ms;
    for (;;) {
        if (poll_cancel && s.status.cancel_requested()) return kCancel;
        if (s.line.rx_count() > 0) {
            s.silent = false;
            return s.line.getc() & 0xFF;
        }
        if (s.line.now_ms() >= deadline) {
            s.silent = true;
            return kTimeout;
        }
        s.line.wait(deadline);
    }
}

// Inside a packet, or once stray bytes came where one was awaited, the host
// is sending: a silence as long as the rest of the largest packet would take
// (plus the margin) means it has stopped and waits for our answer, which
// then goes out at once instead of after the character time-out.
uint64_t rest_wait_ms(Bplus& s) {
    return std::min(static_cast<uint64_t>(s.char_timeout_ms),
                    xfer_quiet_ms(bplus_frame_max(), s.line.baud_code(), s.line.slack_ms()));
}

void transmit(Bplus& s, const BplusSlot& slot) {
    uint8_t frame[bplus_frame_max()];
    int n = bplus_frame(slot, s.use_crc, frame);
    s.line.write(frame, n);
}

void release(Bplus& s, int n) {
    s.head = (s.head + n) % kBpSlots;
    s.outstanding -= n;
}

void resend_all(Bplus& s) {
    for (int i = 0; i < s.outstanding; ++i) transmit(s, s.slots[(s.head + i) % kBpSlots]);
}

// The user asked to stop during an exchange: tell the host, then fail. A
// second cancel while the failure packet is on its way gives up at once.
BpStep user_cancel(Bplus& s) {
    s.user_cancelled = true;
    s.status.show_status("Remote cancel");
    if (!s.sending_failure) bplus_fail(s, 'A');
    return BpStep::Failed;
}

int unquote(const Bplus& s, int c) {
    if (s.high_unquote && c > 95) return (c & 31) + 128;
    return c & 31;
}

// One data or check byte, unquoted; kTimeout when it did not come.
int get_unquoted(Bplus& s, bool* was_etx) {
    int c = get_byte(s, false, rest_wait_ms(s));
    if (c < 0) return c;
    if (c == kBpDle) {
        c = get_byte(s, false, rest_wait_ms(s));
        if (c < 0) return c;
        return unquote(s, c);
    }
    if (was_etx) *was_etx = c == kBpEtx;
    return c;
}

// The packet from the sequence digit on, into rx_*. False for a bad check,
// a time-out, or a data part longer than any buffer.
bool read_body(Bplus& s) {
    int c = get_byte(s, false, rest_wait_ms(s));
    if (!is_digit(c)) return false;
    int seq = c - '0';
    uint8_t sum = bplus_checksum_add(0, static_cast<uint8_t>(c));
    uint16_t crc = bplus_crc_add(0xFFFF, static_cast<uint8_t>(c));
    int n = 0;  // bytes including the type letter
    for (;;) {
        bool etx = false;
        c = get_unquoted(s, &etx);
        if (c < 0) return false;
        auto b = static_cast<uint8_t>(c);
        sum = bplus_checksum_add(sum, b);
        crc = bplus_crc_add(crc, b);
        if (etx) break;
        if (n == 0) {
            s.rx_type = b;
        } else {
            if (n > kBpMaxData) return false;
            s.rx_data[n - 1] = b;
        }
        ++n;
    }
    if (n == 0) return false;
    if (s.use_crc) {
        int hi = get_unquoted(s, nullptr);
        if (hi < 0) return false;
        int lo = get_unquoted(s, nullptr);
        if (lo < 0) return false;
        crc = bplus_crc_add(crc, static_cast<uint8_t>(hi));
        crc = bplus_crc_add(crc, static_cast<uint8_t>(lo));
        if (crc != 0) return false;
    } else {
        int got = get_unquoted(s, nullptr);
        if (got < 0 || got != sum) return false;
    }
    s.rx_seq = seq;
    s.rx_len = n - 1;
    return true;
}

// What came where a packet's lead-in was awaited.
enum class LeadIn {
    Packet,     // DLE "B"
    Enq,        // the host asks for the last acknowledgement
    TimedOut,
    Cancelled,  // the user asked to stop
};

// Waits for DLE "B". After stray bytes (the rest of a packet whose lead-in
// was damaged; flow control aside) a silence of the rest wait is a
// time-out.
LeadIn await_lead_in(Bplus& s) {
    bool after_dle = false, stray = false;
    for (;;) {
        int c = get_byte(s, true, stray ? rest_wait_ms(s) : 0);
        if (c == kCancel) return LeadIn::Cancelled;
        if (c < 0) return LeadIn::TimedOut;
        if (c == kBpEnq) return LeadIn::Enq;
        if (after_dle && c == 'B') return LeadIn::Packet;
        after_dle = c == kBpDle;
        if (c != kBpXon && c != kBpXoff) stray = true;
    }
}

// After ENQ ENQ: DLE and a digit twice with the same digit. Returns the
// digit character, kTimeout or kCancel.
int resync_pair(Bplus& s) {
    int prev = -1;
    for (;;) {
        int c = get_byte(s, true);
        if (c < 0) return c;
        if (c != kBpDle) continue;
        c = get_byte(s, false);
        if (c < 0) return c;
        if (!is_digit(c)) continue;
        if (c == prev) return c;
        prev = c;
    }
}

}  // namespace

void bplus_reset_link(Bplus& s) {
    s.seq_num = 0;
    s.data_size = kBpDefaultDataSize;
    s.window = 1;
    s.use_crc = false;
    s.params_done = false;
    s.high_unquote = true;
    s.head = 0;
    s.outstanding = 0;
    s.sending_failure = false;
}

void bplus_send_ack(Bplus& s) {
    s.line.putc(kBpDle);
    s.line.putc(static_cast<uint8_t>('0' + s.seq_num));
}

BplusSlot& bplus_next_slot(Bplus& s) {
    return s.slots[(s.head + s.outstanding) % kBpSlots];
}

BpStep bplus_send_packet(Bplus& s, int length) {
    // The caller filled the next slot; waiting releases older slots only.
    while (s.outstanding >= s.window)
        if (bplus_wait_ack(s) != BpStep::Ok) return BpStep::Failed;
    BplusSlot& slot = bplus_next_slot(s);
    s.seq_num = (s.seq_num + 1) % 10;
    slot.seq = s.seq_num;
    slot.len = std::clamp(length, 0, kBpMaxData);
    transmit(s, slot);
    ++s.outstanding;
    return BpStep::Ok;
}

BpStep bplus_wait_ack(Bplus& s) {
    if (s.outstanding == 0) return BpStep::Ok;
    enum Step { kWaitDle, kAfterDle, kDigit, kPacket, kError, kEtx, kResync };
    Step step = kWaitDle;
    int errors = 0;
    bool resynced = false;
    int c = 0;
    for (;;) {
        switch (step) {
            case kWaitDle:
                c = get_byte(s, true);
                if (c == kCancel) return user_cancel(s);
                if (c == kTimeout) {
                    // A silent line weighs as three errors. Never lowered: a host
                    // that answers resynchronisation but never acknowledges must
                    // still run out of errors.
                    errors = std::max(errors, 3);
                    step = kError;
                } else if (c == kBpDle) {
                    step = kAfterDle;
                } else if (c == kBpNak) {
                    if (++errors > kBpMaxErrors) return BpStep::Failed;
                    step = kResync;
                } else if (c == kBpEtx) {
                    step = kEtx;
                }
                break;
            case kAfterDle:
                c = get_byte(s, false);
                if (c == kTimeout) {
                    step = kError;
                } else if (is_digit(c)) {
                    step = kDigit;
                } else if (c == 'B') {
                    step = kPacket;
                } else if (c == kBpNak) {
                    if (++errors > kBpMaxErrors) return BpStep::Failed;
                    step = kResync;
                } else {
                    step = kError;
                }
                break;
            case kDigit: {
                int d = c - '0';
                const BplusSlot& oldest = s.slots[s.head];
                if (d == oldest.seq) {
                    release(s, 1);
                    return BpStep::Ok;
                }
                if (s.outstanding == 2 && d == s.slots[(s.head + 1) % kBpSlots].seq) {
                    release(s, 2);
                    return BpStep::Ok;
                }
                if (d == (oldest.seq + 9) % 10) {
                    // The host has not got the oldest one.
                    if (resynced) resend_all(s);
                    resynced = false;
                    step = kWaitDle;
                    break;
                }
                resynced = false;
                step = s.sending_failure ? kWaitDle : kError;
                break;
            }
            case kPacket:
                if (!read_body(s)) {
                    step = kError;
                    break;
                }
                if (s.rx_type == 'F') {
                    s.seq_num = s.rx_seq;
                    bplus_send_ack(s);
                    return BpStep::Failed;
                }
                release(s, s.outstanding);
                return BpStep::Ok;
            case kError:
                if (++errors > kBpMaxErrors) return BpStep::Failed;
                if (s.sending_failure && errors > 3) return BpStep::Failed;
                step = kResync;
                break;
            case kEtx:
                if (++errors > kBpMaxErrors) return BpStep::Failed;
                s.line.putc(kBpNak);
                step = kWaitDle;
                break;
            case kResync: {
                if (++errors > kBpMaxErrors) return BpStep::Failed;
                s.line.putc(kBpEnq);
                s.line.putc(kBpEnq);
                int r = resync_pair(s);
                if (r == kCancel) return user_cancel(s);
                if (r == kTimeout) break;  // this step again
                c = r;
                resynced = true;
                step = kDigit;
                break;
            }
        }
    }
}

BpStep bplus_flush_acks(Bplus& s) {
    while (s.outstanding > 0)
        if (bplus_wait_ack(s) != BpStep::Ok) return BpStep::Failed;
    return BpStep::Ok;
}

BpStep bplus_read_packet(Bplus& s, bool lead_in_read) {
    int errors = 0;
    bool have_lead_in = lead_in_read;
    for (;;) {
        LeadIn r = LeadIn::Packet;
        if (!have_lead_in) {
            r = await_lead_in(s);
            if (r == LeadIn::Cancelled) return user_cancel(s);
            if (r == LeadIn::Enq) {
                bplus_send_ack(s);
                continue;
            }
        }
        have_lead_in = false;
        if (r == LeadIn::Packet && read_body(s)) {
            if (s.rx_type == 'F') {
                s.seq_num = s.rx_seq;
                return BpStep::Ok;
            }
            if (s.rx_seq == s.seq_num) {  // a repeat: our acknowledgement was lost
                bplus_send_ack(s);
                continue;
            }
            if (s.rx_seq == (s.seq_num + 1) % 10) {
                s.seq_num = s.rx_seq;
                return BpStep::Ok;
            }
        }
        if (++errors > kBpMaxErrors) return BpStep::Failed;
        s.line.putc(kBpNak);
    }
}

BpStep bplus_fail(Bplus& s, uint8_t reason) {
    bool was = s.sending_failure;
    s.sending_failure = true;
    BplusSlot& slot = bplus_next_slot(s);
    slot.type = 'F';
    slot.data[0] = reason;
    BpStep r = bplus_send_packet(s, 1);
    if (r == BpStep::Ok) r = bplus_flush_acks(s);
    s.sending_failure = was;
    return r;
}
