// Zmodem's checks, escaping, headers and subpackets, and the decoder.
#include "xfer/zmodem_frame.h"

namespace zm {

namespace {

// Entry i is byte i after eight shifts to the right, lowest bit first, worked out at compile time.
// For i = 0x80 seven shifts leave 1 and the eighth gives 0xedb88320.
struct Crc32Table {
    uint32_t t[256];
    constexpr Crc32Table() : t() {
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
    }
};
constexpr Crc32Table kCrc32;

// The mirror image of the table above: the byte starts in the high half and shifts left. c is
// wider than 16 bits, so what is shifted out is cut only at the end: i = 1 reaches 0x8000, then
// 0x11021, stored as 0x1021.
struct Crc16Table {
    uint16_t t[256];
    constexpr Crc16Table() : t() {
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i << 8;
            for (int k = 0; k < 8; ++k) c = c & 0x8000 ? (c << 1) ^ 0x1021 : c << 1;
            t[i] = static_cast<uint16_t>(c);
        }
    }
};
constexpr Crc16Table kCrc16;

constexpr char kHexDigits[] = "0123456789abcdef";

// Takes both cases, though put_hex writes small letters only; -1 lets the decoder tell a damaged
// header.
int hex_value(uint8_t c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

void put_hex(std::string& out, uint8_t b) {
    out.push_back(kHexDigits[b >> 4]);
    out.push_back(kHexDigits[b & 15]);
}

// The high bit is masked off, so 0x91 and 0x93 count as flow control too.
bool is_flow(uint8_t c) { return (c & 0x7f) == XON || (c & 0x7f) == XOFF; }

// The byte an escape stands for; -1 for a bad escape.
int unescape(uint8_t c) {
    if (c == ZRUB0) return 0x7f;
    if (c == ZRUB1) return 0xff;
    // Only 0x40 to 0x5f and 0xc0 to 0xdf can stand for a control byte: 0x58 gives back 0x18. The
    // subpacket ends 'h' to 'k' lie outside and would come back as -1.
    if ((c & 0x60) == 0x40) return c ^ 0x40;
    return -1;
}

}  // namespace

// The result can be passed in again as crc, so data and the end byte after it are checked as one
// run without being copied together.
uint16_t crc16(const uint8_t* data, size_t len, uint16_t crc) {
    for (size_t i = 0; i < len; ++i)
        crc = static_cast<uint16_t>((crc << 8) ^ kCrc16.t[((crc >> 8) ^ data[i]) & 0xff]);
    return crc;
}

uint32_t crc32_update(const uint8_t* data, size_t len, uint32_t crc) {
    for (size_t i = 0; i < len; ++i) crc = kCrc32.t[(crc ^ data[i]) & 0xff] ^ (crc >> 8);
    return crc;
}

Escaper::Escaper(bool all_controls) : all_(all_controls) {
    for (uint8_t b : {ZDLE, uint8_t{0x10}, XON, XOFF}) {
        // Each byte is entered with its high-bit twin, as a line that ignores the eighth bit would
        // act on both.
        table_[b] = true;
        table_[b | 0x80] = true;
    }
    if (all_controls) {
        for (int b = 0; b < 0x20; ++b) table_[b] = table_[b | 0x80] = true;
        table_[0x7f] = table_[0xff] = true;
    }
}

void put_hex_header(std::string& out, const Header& h) {
    // The check covers the type and the four bytes, in this order; the decoder fills its raw_ the
    // same way.
    uint8_t raw[5] = {h.type, h.b[0], h.b[1], h.b[2], h.b[3]};
    out += "**";
    out.push_back(static_cast<char>(ZDLE));
    out.push_back(static_cast<char>(ZHEX));
    for (uint8_t b : raw) put_hex(out, b);
    const uint16_t crc = crc16(raw, 5);
    put_hex(out, static_cast<uint8_t>(crc >> 8));
    put_hex(out, static_cast<uint8_t>(crc));
    out += "\r\x8a";
    if (h.type != ZACK && h.type != ZFIN) out.push_back(static_cast<char>(XON));
}

void put_bin_header(std::string& out, const Header& h, bool crc32, Escaper& esc) {
    uint8_t raw[5] = {h.type, h.b[0], h.b[1], h.b[2], h.b[3]};
    out.push_back(static_cast<char>(ZPAD));
    out.push_back(static_cast<char>(ZDLE));
    out.push_back(static_cast<char>(crc32 ? ZBIN32 : ZBIN));
    // The pad, ZDLE and kind bytes above go out bare so that the decoder can find them. The rest
    // is escaped, so a header's length on the wire varies.
    esc.put(out, raw, 5);
    if (crc32) {
        // CRC-32 goes out complemented and low byte first, CRC-16 plain and high byte first.
        // header_done and data_done compare in the same orders.
        const uint32_t crc = ~crc32_update(raw, 5);
        for (int i = 0; i < 4; ++i) esc.put(out, static_cast<uint8_t>(crc >> (8 * i)));
    } else {
        const uint16_t crc = crc16(raw, 5);
        esc.put(out, static_cast<uint8_t>(crc >> 8));
        esc.put(out, static_cast<uint8_t>(crc));
    }
}

void put_subpacket(std::string& out, const uint8_t* data, size_t len, End end, bool crc32,
                   Escaper& esc) {
    esc.put(out, data, len);
    // This ZDLE and the end byte must not pass through esc: the bare pair is what tells the
    // decoder that the data is over.
    out.push_back(static_cast<char>(ZDLE));
    out.push_back(static_cast<char>(end));
    const uint8_t e = end;
    if (crc32) {
        // The end byte is part of the check, so a damaged end is caught like damaged data.
        const uint32_t crc = ~crc32_update(&e, 1, crc32_update(data, len));
        for (int i = 0; i < 4; ++i) esc.put(out, static_cast<uint8_t>(crc >> (8 * i)));
    } else {
        const uint16_t crc = crc16(&e, 1, crc16(data, len));
        esc.put(out, static_cast<uint8_t>(crc >> 8));
        esc.put(out, static_cast<uint8_t>(crc));
    }
}

// Call it after the header and before the next byte is fed. It leaves crc32_ as the header set it,
// and caps max_len at the size of data_, since max_len_ is the bound feed checks before it writes
// there.
void Decoder::expect_data(int max_len) {
    state_ = State::Data;
    len_ = 0;
    restart_ = false;
    max_len_ = max_len < kMaxSubpacket ? max_len : kMaxSubpacket;
}

Decoder::Event Decoder::header_done() {
    // Good or bad, the decoder hunts again from here; subpackets are read only once the caller
    // asks with expect_data.
    state_ = State::Hunt;
    bool good;
    if (kind_ == ZBIN32) {
        const uint32_t crc = ~crc32_update(raw_.data(), 5);
        good = raw_[5] == static_cast<uint8_t>(crc) && raw_[6] == static_cast<uint8_t>(crc >> 8) &&
               raw_[7] == static_cast<uint8_t>(crc >> 16) && raw_[8] == static_cast<uint8_t>(crc >> 24);
    } else {
        const uint16_t crc = crc16(raw_.data(), 5);
        good = raw_[5] == static_cast<uint8_t>(crc >> 8) && raw_[6] == static_cast<uint8_t>(crc);
    }
    if (!good) return Event::BadHeader;
    header_.type = raw_[0];
    for (int i = 0; i < 4; ++i) header_.b[i] = raw_[1 + i];
    // Set only by a good header, so the subpackets after it are checked with the CRC that header
    // used.
    crc32_ = kind_ == ZBIN32;
    if (kind_ == ZHEX) hex_tail_ = 2;
    return Event::Header;
}

// Checks the data together with its end byte, then lets that end choose the next state. len_ is
// left alone so that the caller can still read the subpacket.
Decoder::Event Decoder::data_done() {
    const uint8_t e = end_;
    bool good;
    if (crc32_) {
        const uint32_t crc = ~crc32_update(&e, 1, crc32_update(data_.data(), static_cast<size_t>(len_)));
        good = crc_[0] == static_cast<uint8_t>(crc) && crc_[1] == static_cast<uint8_t>(crc >> 8) &&
               crc_[2] == static_cast<uint8_t>(crc >> 16) && crc_[3] == static_cast<uint8_t>(crc >> 24);
    } else {
        const uint16_t crc = crc16(&e, 1, crc16(data_.data(), static_cast<size_t>(len_)));
        good = crc_[0] == static_cast<uint8_t>(crc >> 8) && crc_[1] == static_cast<uint8_t>(crc);
    }
    if (!good) return bad_data();
    // After ZCRCG or ZCRCQ the next subpacket follows; else a header.
    if (end_ == ZCRCG || end_ == ZCRCQ) {
        state_ = State::Data;
    } else {
        state_ = State::Hunt;
    }
    return Event::Data;
}

// Takes one byte and moves the state machine on. The order of the steps before the switch matters:
// a hex header's line end is swallowed first, a finished subpacket is cleared next, cancels are
// counted in whatever state, and only then is flow control dropped. What data() and size() tell
// holds until the next call.
Decoder::Event Decoder::feed(uint8_t c) {
    if (hex_tail_ > 0) {  // a hex header's CR and LF (its XON is skipped as flow control)
        // Masked because the LF goes out as 0x8a. A byte that is neither CR nor LF ends the tail
        // and is decoded as usual below, so a header without a line end loses nothing.
        const uint8_t b = c & 0x7f;
        if (hex_tail_ == 2 && b == '\r') {
            hex_tail_ = 1;
            return Event::None;
        }
        hex_tail_ = 0;
        if (b == '\n') return Event::None;
    }
    // Put off until now because the caller reads size() after feed has returned the Data event.
    if (restart_) {  // the subpacket told last is done with
        len_ = 0;
        restart_ = false;
    }
    // CAN and ZDLE are the same byte, so a single one only opens an escape. The escaper sends a
    // 0x18 in the data as ZDLE and 0x58, so its output does not build up a run of five.
    if (cancel_run(c)) {
        cans_ = 0;
        state_ = State::Hunt;
        return Event::Cancel;
    }
    // XON and XOFF that the line put in are dropped wherever they fall in
    // a frame (all of them go out escaped).
    if (is_flow(c) && state_ != State::Hunt && state_ != State::Pad && state_ != State::Kind &&
        state_ != State::Hex)
        return Event::None;
    switch (state_) {
    case State::Hunt:
        if (c == ZPAD) state_ = State::Pad;
        return Event::None;
    // Further pads keep the state, so the two pads of a hex header and the single one of a binary
    // header both lead on to Kind.
    case State::Pad:
        if (c == ZDLE) state_ = State::Kind;
        else if (c != ZPAD) state_ = State::Hunt;
        return Event::None;
    // The counters start over here, so what is left of a broken header cannot leak into the next
    // one.
    case State::Kind:
        kind_ = c;
        raw_len_ = 0;
        hex_digits_ = 0;
        if (c == ZHEX) state_ = State::Hex;
        else if (c == ZBIN || c == ZBIN32) state_ = State::Bin;
        else state_ = c == ZPAD ? State::Pad : State::Hunt;
        return Event::None;
    case State::Bin:
    case State::BinEsc: {
        int b = c;
        if (state_ == State::BinEsc) {
            state_ = State::Bin;
            // The state is already back at Bin, so a run of CANs swings between the two states
            // until cancel_run has counted five.
            if (c == CAN) return Event::None;  // part of a cancel, counted above
            b = unescape(c);
            if (b < 0) {
                state_ = State::Hunt;
                return Event::BadHeader;
            }
        } else if (c == ZDLE) {
            state_ = State::BinEsc;
            return Event::None;
        } else if (is_flow(c)) {
            return Event::None;
        }
        raw_[static_cast<size_t>(raw_len_++)] = static_cast<uint8_t>(b);
        // Five header bytes and four check bytes make 9, or with CRC-16 two check bytes make 7.
        if (raw_len_ == (kind_ == ZBIN32 ? 9 : 7)) return header_done();
        return Event::None;
    }
    case State::Hex: {
        const int v = hex_value(c);
        if (v < 0) {
            state_ = State::Hunt;
            return Event::BadHeader;
        }
        // Two digits share a byte: '1' stores 1, then '8' makes it 0x18. Fourteen digits fill
        // seven bytes, the header and its CRC-16.
        uint8_t& b = raw_[static_cast<size_t>(hex_digits_ / 2)];
        b = static_cast<uint8_t>(hex_digits_ % 2 ? (b << 4) | v : v);
        if (++hex_digits_ == 14) return header_done();
        return Event::None;
    }
    case State::Data:
        if (c == ZDLE) {
            state_ = State::DataEsc;
        } else if (!is_flow(c)) {
            // Tested before the write, so a subpacket of exactly max_len_ bytes is taken and one
            // byte more fails instead of running past data_.
            if (len_ >= max_len_) return bad_data();
            data_[static_cast<size_t>(len_++)] = c;
        }
        return Event::None;
    case State::DataEsc:
        if (c == CAN) return Event::None;  // part of a cancel, counted above
        // Must come before unescape, which rejects these four bytes and would turn each
        // subpacket's end into an error.
        if (c >= ZCRCE && c <= ZCRCW) {
            end_ = static_cast<End>(c);
            crc_len_ = 0;
            state_ = State::Crc;
            return Event::None;
        } else {
            const int b = unescape(c);
            if (b < 0 || len_ >= max_len_) return bad_data();
            data_[static_cast<size_t>(len_++)] = static_cast<uint8_t>(b);
            state_ = State::Data;
        }
        return Event::None;
    // Check bytes are escaped like data, so they need their own escape state; the count is of
    // decoded bytes, four or two.
    case State::Crc:
    case State::CrcEsc: {
        int b = c;
        if (state_ == State::CrcEsc) {
            state_ = State::Crc;
            if (c == CAN) return Event::None;
            b = unescape(c);
            if (b < 0) return bad_data();
        } else if (c == ZDLE) {
            state_ = State::CrcEsc;
            return Event::None;
        } else if (is_flow(c)) {
            return Event::None;
        }
        crc_[static_cast<size_t>(crc_len_++)] = static_cast<uint8_t>(b);
        if (crc_len_ == (crc32_ ? 4 : 2)) {
            const Event e = data_done();
            // Only when another subpacket follows directly; after a frame's end expect_data resets
            // the length.
            restart_ = e == Event::Data && state_ == State::Data;
            return e;
        }
        return Event::None;
    }
    }
    return Event::None;
}

}  // namespace zm
