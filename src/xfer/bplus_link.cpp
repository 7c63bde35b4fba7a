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
int user_cancel(Bplus& s) {
    s.user_cancelled = true;
    s.status.show_status("Remote cancel");
    if (!s.sending_failure) bplus_fail(s, 'A');
    return -1;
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

// The packet from the sequence digit on, into rx_*. 0 good, -1 bad check,
// time-out, or a data part longer than any buffer.
int read_body(Bplus& s) {
    int c = get_byte(s, false, rest_wait_ms(s));
    if (!is_digit(c)) return -1;
    int seq = c - '0';
    uint8_t sum = bplus_checksum_add(0, static_cast<uint8_t>(c));
    uint16_t crc = bplus_crc_add(0xFFFF, static_cast<uint8_t>(c));
    int n = 0;  // bytes including the type letter
    for (;;) {
        bool etx = false;
        c = get_unquoted(s, &etx);
        if (c < 0) return -1;
        auto b = static_cast<uint8_t>(c);
        sum = bplus_checksum_add(sum, b);
        crc = bplus_crc_add(crc, b);
        if (etx) break;
        if (n == 0) {
            s.rx_type = b;
        } else {
            if (n > kBpMaxData) return -1;
            s.rx_data[n - 1] = b;
        }
        ++n;
    }
    if (n == 0) return -1;
    if (s.use_crc) {
        int hi = get_unquoted(s, nullptr);
        if (hi < 0) return -1;
        int lo = get_unquoted(s, nullptr);
        if (lo < 0) return -1;
        crc = bplus_crc_add(crc, static_cast<uint8_t>(hi));
        crc = bplus_crc_add(crc, static_cast<uint8_t>(lo));
        if (crc != 0) return -1;
    } else {
        int got = get_unquoted(s, nullptr);
        if (got < 0 || got != sum) return -1;
    }
    s.rx_seq = seq;
    s.rx_len = n - 1;
    return 0;
}

// Waits for DLE "B". 1 found, 0 ENQ (the host asks for the last
// acknowledgement), kTimeout, kCancel. After stray bytes (the rest of a
// packet whose lead-in was damaged; flow control aside) a silence of the
// rest wait is a time-out.
int await_lead_in(Bplus& s) {
    bool after_dle = false, stray = false;
    for (;;) {
        int c = get_byte(s, true, stray ? rest_wait_ms(s) : 0);
        if (c < 0) return c;
        if (c == kBpEnq) return 0;
        if (after_dle && c == 'B') return 1;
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

int bplus_send_packet(Bplus& s, int length) {
    // The caller filled the next slot; waiting releases older slots only.
    while (s.outstanding >= s.window)
        if (bplus_wait_ack(s) != 0) return -1;
    BplusSlot& slot = bplus_next_slot(s);
    s.seq_num = (s.seq_num + 1) % 10;
    slot.seq = s.seq_num;
    slot.len = std::clamp(length, 0, kBpMaxData);
    transmit(s, slot);
    ++s.outstanding;
    return 0;
}

int bplus_wait_ack(Bplus& s) {
    if (s.outstanding == 0) return 0;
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
                    if (++errors > kBpMaxErrors) return -1;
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
                    if (++errors > kBpMaxErrors) return -1;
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
                    return 0;
                }
                if (s.outstanding == 2 && d == s.slots[(s.head + 1) % kBpSlots].seq) {
                    release(s, 2);
                    return 0;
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
                if (read_body(s) != 0) {
                    step = kError;
                    break;
                }
                if (s.rx_type == 'F') {
                    s.seq_num = s.rx_seq;
                    bplus_send_ack(s);
                    return -1;
                }
                release(s, s.outstanding);
                return 0;
            case kError:
                if (++errors > kBpMaxErrors) return -1;
                if (s.sending_failure && errors > 3) return -1;
                step = kResync;
                break;
            case kEtx:
                if (++errors > kBpMaxErrors) return -1;
                s.line.putc(kBpNak);
                step = kWaitDle;
                break;
            case kResync: {
                if (++errors > kBpMaxErrors) return -1;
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

int bplus_flush_acks(Bplus& s) {
    while (s.outstanding > 0)
        if (bplus_wait_ack(s) != 0) return -1;
    return 0;
}

int bplus_read_packet(Bplus& s, bool lead_in_read) {
    int errors = 0;
    bool have_lead_in = lead_in_read;
    for (;;) {
        int r = 1;
        if (!have_lead_in) {
            r = await_lead_in(s);
            if (r == kCancel) return user_cancel(s);
            if (r == 0) {
                bplus_send_ack(s);
                continue;
            }
        }
        have_lead_in = false;
        if (r == 1 && read_body(s) == 0) {
            if (s.rx_type == 'F') {
                s.seq_num = s.rx_seq;
                return 0;
            }
            if (s.rx_seq == s.seq_num) {  // a repeat: our acknowledgement was lost
                bplus_send_ack(s);
                continue;
            }
            if (s.rx_seq == (s.seq_num + 1) % 10) {
                s.seq_num = s.rx_seq;
                return 0;
            }
        }
        if (++errors > kBpMaxErrors) return -1;
        s.line.putc(kBpNak);
    }
}

int bplus_fail(Bplus& s, uint8_t reason) {
    bool was = s.sending_failure;
    s.sending_failure = true;
    BplusSlot& slot = bplus_next_slot(s);
    slot.type = 'F';
    slot.data[0] = reason;
    int r = bplus_send_packet(s, 1);
    if (r == 0) r = bplus_flush_acks(s);
    s.sending_failure = was;
    return r;
}
