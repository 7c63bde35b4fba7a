// Block checks, framing, parsing, and the data field codec.
#include <algorithm>
#include <cstring>

#include "xfer/kermit_proto.h"

namespace kermit {

// An unknown type falls back to 1, so the result always fits the three-byte check arrays.
int kermit_check_len(int type) { return type >= 1 && type <= 3 ? type : 1; }

uint16_t kermit_crc16(const uint8_t* p, size_t n) {
    // CRC-16/KERMIT four bits at a time; 4225 is 0x1081, the reflected
    // polynomial's nibble multiplier.
    unsigned crc = 0;
    // Low nibble first, then high. For the single byte 0x01 the first step gives 0x1081 and the
    // second 0x0108 ^ 0x1081 = 0x1189.
    for (size_t i = 0; i < n; ++i) {
        unsigned c = p[i];
        unsigned q = (crc ^ c) & 15;
        crc = (crc >> 4) ^ (q * 4225);
        q = (crc ^ (c >> 4)) & 15;
        crc = (crc >> 4) ^ (q * 4225);
    }
    return static_cast<uint16_t>(crc);
}

void kermit_block_check(int type, const uint8_t* p, size_t n, uint8_t out[3]) {
    if (type == 3) {
        // The 16 bits are split 4, 6 and 6, so each part fits one printable character: 0x1189
        // gives 1, 6 and 9.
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
    // Bits 6 and 7 of the sum are folded into the low six, so they still count: 200 has 3 up
    // there, and (200 + 3) & 63 is 11.
    out[0] = tochar(static_cast<int>((s + ((s >> 6) & 3)) & 63));
}

// Sets the eighth bit where the count of ones needs it: 'A' (0x41, two ones) stays 0x41 for 'E'
// and becomes 0xC1 for 'O'. Any other parity just clears the bit, so kermit_frame skips the call
// then to keep eight-bit data whole.
uint8_t kermit_parity(char parity, uint8_t c) {
    c &= 0x7f;
    bool odd_ones = __builtin_popcount(c) & 1;
    if (parity == 'E') return odd_ones ? static_cast<uint8_t>(c | 0x80) : c;
    if (parity == 'O') return odd_ones ? c : static_cast<uint8_t>(c | 0x80);
    return c;
}

int kermit_frame(const KermitParams& p, char parity, int chk, char type, int seq, const uint8_t* data,
                 int len, uint8_t* out) {
    chk = kermit_check_len(chk);
    // Keeps LEN within kMaxLen; data beyond the limit is dropped without notice, so callers must
    // size the field first.
    len = std::clamp(len, 0, kMaxLen - 2 - chk);
    int npad = std::clamp(p.npad, 0, kMaxPad);
    int n = 0;
    for (int i = 0; i < npad; ++i) out[n++] = p.padc;
    out[n++] = kMark;
    int body = n;
    // LEN counts SEQ, TYPE, the data and the check, but not itself: 10 data bytes with a
    // three-character check give 15.
    out[n++] = tochar(len + 2 + chk);
    out[n++] = tochar(seq_wrap(seq));
    out[n++] = static_cast<uint8_t>(type);
    if (len > 0) std::memcpy(out + n, data, static_cast<size_t>(len));
    n += len;
    uint8_t check[3];
    // With parity, read_packet strips the eighth bit before parsing, so the check must be computed
    // over seven-bit values as well.
    if (parity == 'E' || parity == 'O') {
        uint8_t masked[kMaxLen + 1];
        for (int i = body; i < n; ++i) masked[i - body] = out[i] & 0x7f;
        kermit_block_check(chk, masked, static_cast<size_t>(n - body), check);
    } else {
        kermit_block_check(chk, out + body, static_cast<size_t>(n - body), check);
    }
    for (int i = 0; i < chk; ++i) out[n++] = check[i];
    for (int i = 0; i < npad; ++i) out[n++] = p.padc;
    out[n++] = p.seol;
    // Parity goes on last, because it must also cover the padding, MARK, check and end-of-line.
    if (parity == 'E' || parity == 'O')
        for (int i = 0; i < n; ++i) out[i] = kermit_parity(parity, out[i]);
    return n;
}

// Finds the first intact packet in line. pk is written only after the check has matched, so 'Q'
// leaves it untouched.
char kermit_parse(const uint8_t* line, int n, int chk, KermitPacket& pk) {
    n = std::min(n, kMaxLine + 1);
    int i = 0;
    for (;;) {
        while (i < n && line[i] != kMark) ++i;
        if (i >= n) return 'Q';
        int p = i + 1;
        // A further MARK anywhere in the packet restarts the parse there.
        // LEN is taken up to what the line holds: C-Kermit sends LEN 95
        // (DEL) when it fills 90 characters of data.
        int again = -1;
        if (p >= n) return 'Q';
        int len = unchar(line[p]);
        // end is one past the check. With an impossible LEN the search for another MARK runs to
        // the end of the line instead.
        int end = len >= 3 ? p + 1 + len : n;
        for (int j = p; j < std::min(end, n); ++j)
            if (line[j] == kMark) {
                again = j;
                break;
            }
        if (again >= 0) {
            i = again;
            continue;
        }
        if (len < 3 || end > n) return 'Q';
        int seq = unchar(line[p + 1]);
        if (seq < 0 || seq > 63) return 'Q';
        uint8_t t = line[p + 2];
        // An N packet has no data, so its check length follows from LEN: 3 means one character, 5
        // means three. A NAK is thus readable even when the two sides use different check types.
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
        // The terminator is not counted in pk.len, so pk.data needs room for one byte more than
        // the data.
        pk.data[dlen] = 0;
        // The engine uses lower-case letters and 'T'/'Q' for its own inputs.
        pk.type = (t >= 'A' && t <= 'Z') ? static_cast<char>(t) : '?';
        return pk.type;
    }
}

// Writes one unit in the order kermit_decode undoes it: repeat prefix and count, eighth-bit
// prefix, control quote, character. Five bytes 0x81 with both prefixes on become rpt, tochar(5),
// ebq, kMyQctl, ctl(1).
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
    if (c7 < 32 || c7 == 127) {
        out[k++] = kMyQctl;
        out[k++] = ctl(b);
    } else if (c7 == kMyQctl || (p.rpt_on && c7 == p.rpt) || (p.ebq_on && c7 == p.ebq)) {
        // A data byte equal to a prefix in use must be quoted, or the receiver would take it for
        // the prefix.
        out[k++] = kMyQctl;
        out[k++] = b;
    } else {
        out[k++] = b;
    }
    // Without a repeat prefix only a pair is written out in full; a longer run yields a single
    // copy, so the caller must then pass 1.
    if (!(p.rpt_on && n >= 3) && n == 2) {
        std::memcpy(out + k, out, static_cast<size_t>(k));
        k *= 2;
    }
    return k;
}

size_t kermit_decode(const KermitParams& p, const uint8_t* in, int len, uint8_t* out, size_t cap) {
    size_t o = 0;
    int i = 0;
    while (i < len) {
        uint8_t c = in[i++];
        int count = 1;
        if (p.rpt_on && c == p.rpt) {
            // A prefix with nothing after it ends the decoding and yields no byte.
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
            // Only '?' and 64 to 95 stand for control characters: quoted 'A' is 1 and quoted '?'
            // is 127. Other quoted characters, such as the prefixes, stand for themselves.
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

// The source does not own f, which must stay open while it is read. Clearing eof and the buffer
// lets the same file be read again after a rewind.
void KermitSource::use_file(XferFile* f) {
    file = f;
    text.clear();
    text_pos = 0;
    pos = end = 0;
    eof = false;
    consumed = 0;
    high_bit = false;
}

// Returns how many bytes are ready at pos, fewer than want only at the end of the data. It may
// shift the buffer and change pos, and want must not exceed the size of buf.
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

int kermit_get_data(const KermitParams& p, KermitSource& src, int limit, uint8_t* out) {
    int n = 0;
    uint8_t unit[10];
    while (src.avail(1) > 0) {
        uint8_t b = src.buf[src.pos];
        // The byte stays unread and high_bit tells the caller why the field ended early.
        if (src.seven_bit && !p.ebq_on && (b & 0x80)) {
            src.high_bit = true;
            break;
        }
        int run = 1;
        if (p.rpt_on) {
            size_t have = src.avail(kMaxRun);
            while (run < kMaxRun && static_cast<size_t>(run) < have && src.buf[src.pos + run] == b) ++run;
            if (run == 2) run = 1;  // a pair goes out as two single bytes
        }
        int k = kermit_encode(p, b, run, unit);
        // A unit is never split between packets: pos has not moved yet, so the next call starts
        // with the same byte.
        if (n + k > limit) break;
        std::memcpy(out + n, unit, static_cast<size_t>(k));
        n += k;
        src.pos += static_cast<size_t>(run);
        src.consumed += run;
    }
    return n;
}

}  // namespace kermit
