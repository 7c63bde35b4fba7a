// B+ packet bytes: the two check methods, quoting and the wire frame.
#include "xfer/bplus.h"

uint8_t bplus_checksum_add(uint8_t sum, uint8_t b) {
    // Rotate left one bit, add, and fold the carry back in.
    unsigned v = static_cast<unsigned>((sum << 1) | (sum >> 7)) & 0xFFu;
    v += b;
    if (v > 0xFF) v = (v + 1) & 0xFF;
    return static_cast<uint8_t>(v);
}

// CRC-16/CCITT-FALSE: polynomial 0x1021, MSB first, initial 0xFFFF.
uint16_t bplus_crc_add(uint16_t crc, uint8_t b) {
    crc = static_cast<uint16_t>(crc ^ (b << 8));
    for (int i = 0; i < 8; ++i)
        crc = (crc & 0x8000) ? static_cast<uint16_t>((crc << 1) ^ 0x1021)
                             : static_cast<uint16_t>(crc << 1);
    return crc;
}

uint16_t bplus_crc(const uint8_t* p, int n) {
    uint16_t crc = 0xFFFF;
    for (int i = 0; i < n; ++i) crc = bplus_crc_add(crc, p[i]);
    return crc;
}

// ETX, ENQ, DLE, XON, XOFF and NAK travel as DLE and the character plus 64;
// the quote mask of the PC's "+" packet says exactly these.
bool bplus_needs_quote(uint8_t b) {
    return b == kBpEtx || b == kBpEnq || b == kBpDle || b == kBpXon || b == kBpXoff || b == kBpNak;
}

namespace {

uint8_t* put_quoted(uint8_t* o, uint8_t b) {
    if (bplus_needs_quote(b)) {
        *o++ = kBpDle;
        *o++ = static_cast<uint8_t>(b + 64);
    } else {
        *o++ = b;
    }
    return o;
}

}  // namespace

int bplus_frame(const BplusSlot& slot, bool use_crc, uint8_t* out) {
    uint8_t* o = out;
    *o++ = kBpDle;
    *o++ = 'B';
    auto digit = static_cast<uint8_t>('0' + slot.seq);
    *o++ = digit;
    uint8_t sum = bplus_checksum_add(0, digit);
    uint16_t crc = bplus_crc_add(0xFFFF, digit);
    auto add = [&](uint8_t b) {
        sum = bplus_checksum_add(sum, b);
        crc = bplus_crc_add(crc, b);
    };
    add(slot.type);
    o = put_quoted(o, slot.type);
    int len = slot.len < 0 ? 0 : (slot.len > kBpMaxData ? kBpMaxData : slot.len);
    for (int i = 0; i < len; ++i) {
        add(slot.data[i]);
        o = put_quoted(o, slot.data[i]);
    }
    *o++ = kBpEtx;
    add(kBpEtx);
    if (use_crc) {
        o = put_quoted(o, static_cast<uint8_t>(crc >> 8));
        o = put_quoted(o, static_cast<uint8_t>(crc & 0xFF));
    } else {
        o = put_quoted(o, sum);
    }
    return static_cast<int>(o - out);
}
