// Block checks, framing, parsing, and the data field codec.
#include <algorithm>
#include <cstring>

#include "xfer/kermit_proto.h"

namespace kermit {

// Turns file or text bytes into Kermit packets and back. On the way out, KermitSource buffers the
// bytes, kermit_get_data packs them through kermit_encode into a data field, and kermit_frame
// wraps that field with its header and block check. On the way in, kermit_parse checks one line
// and fills a KermitPacket, whose data kermit_decode expands. Both directions work from the same
// KermitParams, so prefixes and lengths must be agreed before data flows. A check type outside 1
// to 3 counts as type 1.
int kermit_check_len(int type) { return type >= 1 && type <= 3 ? type : 1; }

uint16_t kermit_crc16(const uint8_t* p, size_t n) {
    // CRC-16/KERMIT four bits at a time; 4225 is 0x1081, the reflected
    // polynomial's nibble multiplier.
    unsigned crc = 0;
    for (size_t i = 0; i < n; ++i) {
        unsigned c = p[i];
        // The low nibble goes first because the polynomial is reflected. A single byte 1 gives
        // 0x1081 after this half and 0x1189 after the next.
        unsigned q = (crc ^ c) & 15;
        crc = (crc >> 4) ^ (q * 4225);
        q = (crc ^ (c >> 4)) & 15;
        crc = (crc >> 4) ^ (q * 4225);
    }
    return static_cast<uint16_t>(crc);
}

// Writes as many characters as the type number; the rest of out stays untouched. Type 3 splits the
// CRC into 4, 6 and 6 bits.
void kermit_block_check(int type, const uint8_t* p, size_t n, uint8_t out[3]) {
    if (type == 3) {
        unsigned crc = kermit_crc16(p, n);
        out[0] = tochar(static_cast<int>((crc >> 12) & 15));
        out[1] = tochar(static_cast<int>((crc >> 6) & 63));
        out[2] = tochar(static_cast<int>(crc & 63));
        return;
    }
    unsigned s = 0;
    for (size_t i = 0; i < n; ++i) s += p[i];
    if (type == 2) {
        s &= 4095;
        out[0] = tochar(static_cast<int>((s >> 6) & 63));
        out[1] = tochar(static_cast<int>(s & 63));
        return;
    }
    // Bits 6 and 7 of the sum are folded into the low six, so they still count. A sum of 200 gives
    // 200 + 3 = 203, and 203 & 63 = 11.
    out[0] = tochar(static_cast<int>((s + ((s >> 6) & 3)) & 63));
}

// Sets bit 7 for even or odd parity; any other setting just clears it. 'A' (0x41) has two one
// bits, so it stays 0x41 for 'E' and becomes 0xC1 for 'O'.
uint8_t kermit_parity(char parity, uint8_t c) {
    c &= 0x7f;
    bool odd_ones = __builtin_popcount(c) & 1;
    if (parity == 'E') return odd_ones ? static_cast<uint8_t>(c | 0x80) : c;
    if (parity == 'O') return odd_ones ? c : static_cast<uint8_t>(c | 0x80);
    return c;
}

// The most encoded data bytes that fit a packet of length len, once header and check are taken
// off. Above kMaxLen the extended header is counted instead.
int kermit_field_limit(int len, int chk) {
    chk = kermit_check_len(chk);
    return len > kMaxLen ? std::min(len, kMaxLongLen) - chk - kLongHeader : len - chk - 3;
}

// Zero means long packets were not offered; read_packet then passes kermit_parse a max_long of 0,
// which makes it refuse them.
int kermit_long_accept(const KermitParams& p) {
    return p.my_maxlx > kMaxLen ? std::min(p.my_maxlx, kMaxLongLen) : 0;
}

// Bit 7 is ignored, so 0x81 is treated like 0x01. Control characters go out bare only when
// cautious is set and neither parity nor eighth-bit prefixing is in use.
bool kermit_ctl_prefixed(const KermitParams& p, uint8_t b) {
    const uint8_t c7 = b & 0x7f;
    if (c7 >= 32 && c7 != 127) return false;
    if (!p.cautious || p.parity_line || p.ebq_on) return true;
    // Bare, a MARK would restart the parse and an end-of-line would cut the packet short.
    if (c7 == 0 || c7 == kMark || c7 == 13 || c7 == (p.seol & 0x7f) || c7 == 127) return true;
    if (p.xon_xoff && (c7 == 17 || c7 == 19)) return true;
    return false;
}

int kermit_frame(const KermitParams& p, char parity, int chk, char type, int seq, const uint8_t* data,
                 int len, uint8_t* out) {
    chk = kermit_check_len(chk);
    const bool may_long = p.long_len > kMaxLen;
    // Data past the limit is cut off without notice, so callers size the field with
    // kermit_field_limit first.
    len = std::clamp(len, 0, may_long ? kMaxLongLen - chk : kMaxLen - 2 - chk);
    const bool extended = len + 2 + chk > kMaxLen;
    int npad = std::clamp(p.npad, 0, kMaxPad);
    int n = 0;
    for (int i = 0; i < npad; ++i) out[n++] = p.padc;
    out[n++] = kMark;
    int body = n;
    if (extended) {
        const int xlen = len + chk;
        // A LEN of zero marks the extended form. The real length follows as two base-95 digits:
        // 1000 goes out as 10 and 50.
        out[n++] = tochar(0);
        out[n++] = tochar(seq_wrap(seq));
        out[n++] = static_cast<uint8_t>(type);
        out[n++] = tochar(xlen / 95);
        out[n++] = tochar(xlen % 95);
        uint8_t hcheck[3];
        // The header check must be in place before the main check is computed, since that one
        // covers it too.
        kermit_block_check(1, out + body, 5, hcheck);
        out[n++] = hcheck[0];
    } else {
        out[n++] = tochar(len + 2 + chk);
        out[n++] = tochar(seq_wrap(seq));
        out[n++] = static_cast<uint8_t>(type);
    }
    if (len > 0) std::memcpy(out + n, data, static_cast<size_t>(len));
    n += len;
    uint8_t check[3];
    if (parity == 'E' || parity == 'O') {
        static thread_local uint8_t masked[kMaxWire];
        // The check is taken over 7-bit values, because a receiver on a parity line strips bit 7
        // before checking. Parity itself is added last, over the whole packet.
        for (int i = body; i < n; ++i) masked[i - body] = out[i] & 0x7f;
        kermit_block_check(chk, masked, static_cast<size_t>(n - body), check);
    } else {
        kermit_block_check(chk, out + body, static_cast<size_t>(n - body), check);
    }
    for (int i = 0; i < chk; ++i) out[n++] = check[i];
    for (int i = 0; i < npad; ++i) out[n++] = p.padc;
    out[n++] = p.seol;
    if (parity == 'E' || parity == 'O')
        for (int i = 0; i < n; ++i) out[i] = kermit_parity(parity, out[i]);
    return n;
}

namespace {

// A MARK within [from, to) of the line: where the parse starts again.
int mark_in(const uint8_t* line, int from, int to) {
    for (int j = from; j < to; ++j)
        if (line[j] == kMark) return j;
    return -1;
}

// The packet's type letter as the engine sees it: lower-case letters and
// 'T'/'Q' are its own inputs.
char type_of(uint8_t t) { return (t >= 'A' && t <= 'Z') ? static_cast<char>(t) : '?'; }

}  // namespace

// Returns the packet type, or 'Q' when no good packet is found; pk is written only after every
// check has passed.
char kermit_parse(const uint8_t* line, int n, int chk, KermitPacket& pk, int max_long) {
    n = std::min(n, kMaxLongLine + 1);
    if (max_long <= 0) n = std::min(n, kMaxLine + 1);
    max_long = std::min(max_long, kMaxLongLen);
    int i = 0;
    for (;;) {
        while (i < n && line[i] != kMark) ++i;
        if (i >= n) return 'Q';
        int p = i + 1;
        // A further MARK anywhere in the packet restarts the parse there.
        // LEN is taken up to what the line holds: C-Kermit sends LEN 95
        // (DEL) when it fills 90 characters of data.
        if (p >= n) return 'Q';
        int len = unchar(line[p]);
        if (len == 0 && max_long > 0) {
            // Extended: SEQ TYPE LENX1 LENX2 HCHECK, then LENX characters.
            int head_end = std::min(p + kLongHeader, n);
            // The search starts after the current MARK, so each restart moves forward and the loop
            // ends.
            if (int again = mark_in(line, p, head_end); again >= 0) {
                i = again;
                continue;
            }
            if (p + kLongHeader > n) return 'Q';
            uint8_t hcheck[3];
            kermit_block_check(1, line + p, 5, hcheck);
            // The length digits are used only once the header check matches.
            if (hcheck[0] != line[p + 5]) return 'Q';
            int x1 = unchar(line[p + 3]), x2 = unchar(line[p + 4]);
            if (x1 < 0 || x1 > 94 || x2 < 0 || x2 > 94) return 'Q';
            int xlen = x1 * 95 + x2;
            int end = p + kLongHeader + xlen;
            if (int again = mark_in(line, p + kLongHeader, std::min(end, n)); again >= 0) {
                i = again;
                continue;
            }
            // Keeps the check and the copy below within the line and the agreed length.
            if (xlen > max_long || end > n) return 'Q';
            int seq = unchar(line[p + 1]);
            if (seq < 0 || seq > 63) return 'Q';
            uint8_t t = line[p + 2];
            int clen = (t == 'S' || t == 'I') ? 1 : kermit_check_len(chk);
            int dlen = xlen - clen;
            if (dlen < 0) return 'Q';
            uint8_t check[3];
            kermit_block_check(clen, line + p, static_cast<size_t>(kLongHeader + dlen), check);
            if (std::memcmp(check, line + p + kLongHeader + dlen, static_cast<size_t>(clen)) != 0) return 'Q';
            pk.seq = seq;
            pk.len = dlen;
            if (dlen > 0) std::memcpy(pk.data, line + p + kLongHeader, static_cast<size_t>(dlen));
            pk.data[dlen] = 0;
            pk.type = type_of(t);
            return pk.type;
        }
        // A LEN below 3 cannot cover SEQ, TYPE and a check, so the whole rest of the line is
        // searched for another MARK.
        int end = len >= 3 ? p + 1 + len : n;
        if (int again = mark_in(line, p, std::min(end, n)); again >= 0) {
            i = again;
            continue;
        }
        // Characters beyond end, such as the padding kermit_frame adds before the end-of-line, are
        // ignored.
        if (len < 3 || end > n) return 'Q';
        int seq = unchar(line[p + 1]);
        if (seq < 0 || seq > 63) return 'Q';
        uint8_t t = line[p + 2];
        // A NAK carries no data, so its LEN alone gives the check size. It can be read even when
        // the two sides are using different check types.
        int clen = (t == 'S' || t == 'I') ? 1 : t == 'N' ? len - 2 : kermit_check_len(chk);
        if (clen < 1 || clen > 3) return 'Q';
        int dlen = len - 2 - clen;
        if (dlen < 0) return 'Q';
        uint8_t check[3];
        kermit_block_check(clen, line + p, static_cast<size_t>(3 + dlen), check);
        if (std::memcmp(check, line + p + 3 + dlen, static_cast<size_t>(clen)) != 0) return 'Q';
        pk.seq = seq;
        pk.len = dlen;
        if (dlen > 0) std::memcpy(pk.data, line + p + 3, static_cast<size_t>(dlen));
        // The terminator needs one byte in pk.data beyond the longest field.
        pk.data[dlen] = 0;
        pk.type = type_of(t);
        return pk.type;
    }
}

// Encodes n copies of b and returns the bytes written, at most six. A run of three or more needs
// rpt_on, otherwise only one copy is written. With both prefixes on, five 0x81 bytes become the
// repeat prefix, '%', the eighth-bit prefix, the control prefix and 'A'.
int kermit_encode(const KermitParams& p, uint8_t b, int n, uint8_t* out) {
    int k = 0;
    if (p.rpt_on && n >= 3) {
        out[k++] = p.rpt;
        out[k++] = tochar(std::min(n, kMaxRun));
    }
    if (p.ebq_on && (b & 0x80)) {
        out[k++] = p.ebq;
        b &= 0x7f;
    }
    uint8_t c7 = b & 0x7f;
    if (kermit_ctl_prefixed(p, b)) {
        out[k++] = kMyQctl;
        out[k++] = ctl(b);
    } else if (c7 == kMyQctl || (p.rpt_on && c7 == p.rpt) || (p.ebq_on && c7 == p.ebq)) {
        out[k++] = kMyQctl;
        out[k++] = b;
    } else {
        out[k++] = b;
    }
    if (!(p.rpt_on && n >= 3) && n == 2) {
        std::memcpy(out + k, out, static_cast<size_t>(k));
        k *= 2;
    }
    return k;
}

// Undoes prefixes in the order kermit_encode writes them: repeat, eighth bit, control. A sequence
// cut off by the end of the field is dropped, and so is output beyond cap.
size_t kermit_decode(const KermitParams& p, const uint8_t* in, int len, uint8_t* out, size_t cap) {
    size_t o = 0;
    int i = 0;
    while (i < len) {
        uint8_t c = in[i++];
        int count = 1;
        if (p.rpt_on && c == p.rpt) {
            if (i >= len) break;
            count = std::clamp(unchar(in[i++]), 0, kMaxRun);
            if (i >= len) break;
            c = in[i++];
        }
        uint8_t hi = 0;
        if (p.ebq_on && c == p.ebq) {
            if (i >= len) break;
            hi = 0x80;
            c = in[i++];
        }
        if (c == p.rctl) {
            if (i >= len) break;
            c = in[i++];
            uint8_t c7 = c & 0x7f;
            // Only '?' and 64 to 95 stand for control characters; anything else after the prefix
            // is itself, as with a quoted prefix character.
            if ((c7 >= 64 && c7 <= 95) || c7 == 63) c = ctl(c);
        }
        c |= hi;
        for (int r = 0; r < count && o < cap; ++r) out[o++] = c;
    }
    return o;
}

void KermitSource::use_text(const std::string& s) {
    file = nullptr;
    text = s;
    text_pos = 0;
    pos = end = 0;
    eof = false;
    consumed = 0;
    high_bit = false;
}

// Does not rewind or own the file: reading goes on from its current position, and it must stay
// open while in use.
void KermitSource::use_file(XferFile* f) {
    file = f;
    text.clear();
    text_pos = 0;
    pos = end = 0;
    eof = false;
    consumed = 0;
    high_bit = false;
}

// Returns how many unread bytes are buffered, fewer than want only at the end of the data. want
// must not exceed the size of buf, since a full buffer leaves no room to read and would look like
// the end.
size_t KermitSource::avail(size_t want) {
    if (end - pos >= want || eof) return end - pos;
    std::memmove(buf, buf + pos, end - pos);
    end -= pos;
    pos = 0;
    while (end < want && !eof) {
        size_t got;
        if (file) {
            long n = file->read(buf + end, static_cast<long>(sizeof buf - end));
            got = n > 0 ? static_cast<size_t>(n) : 0;  // a read error ends the data
        } else {
            got = std::min(sizeof buf - end, text.size() - text_pos);
            std::memcpy(buf + end, text.data() + text_pos, got);
            text_pos += got;
        }
        if (got == 0) eof = true;
        end += got;
    }
    return end - pos;
}

// Fills out with up to limit encoded bytes. Zero can mean the end of the data, a blocked high-bit
// byte or a limit too small for the next unit.
int kermit_get_data(const KermitParams& p, KermitSource& src, int limit, uint8_t* out) {
    int n = 0;
    uint8_t unit[10];
    while (src.avail(1) > 0) {
        uint8_t b = src.buf[src.pos];
        if (src.seven_bit && !p.ebq_on && (b & 0x80)) {
            // The byte cannot be sent on a 7-bit path without the eighth-bit prefix. It stays
            // unread, and the flag tells this stop from the end of the data.
            src.high_bit = true;
            break;
        }
        int run = 1;
        if (p.rpt_on) {
            // This call may move the buffer and reset src.pos, so the run is counted from the new
            // position.
            size_t have = src.avail(kMaxRun);
            while (run < kMaxRun && static_cast<size_t>(run) < have && src.buf[src.pos + run] == b) ++run;
            if (run == 2) run = 1;  // a pair goes out as two single bytes
        }
        int k = kermit_encode(p, b, run, unit);
        // A unit is never split between packets, as each field is decoded alone. Its bytes stay in
        // the source for the next packet.
        if (n + k > limit) break;
        std::memcpy(out + n, unit, static_cast<size_t>(k));
        n += k;
        src.pos += static_cast<size_t>(run);
        src.consumed += run;
    }
    return n;
}

}  // namespace kermit
