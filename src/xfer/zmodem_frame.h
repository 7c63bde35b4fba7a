// Zmodem's wire format without I/O: frame types and flags, CRC-16 and
// CRC-32, ZDLE escaping, hex and binary headers, data subpackets, and a
// decoder that takes bytes one at a time and tells what they made.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace zm {

inline constexpr uint8_t ZPAD = '*', ZDLE = 0x18, ZDLEE = ZDLE ^ 0x40;
inline constexpr uint8_t ZBIN = 'A', ZHEX = 'B', ZBIN32 = 'C';
inline constexpr uint8_t CAN = 0x18, XON = 0x11, XOFF = 0x13;

// Frame types.
enum Frame : uint8_t {
    ZRQINIT = 0, ZRINIT, ZSINIT, ZACK, ZFILE, ZSKIP, ZNAK, ZABORT, ZFIN, ZRPOS,
    ZDATA, ZEOF, ZFERR, ZCRC, ZCHALLENGE, ZCOMPL, ZCAN, ZFREECNT, ZCOMMAND, ZSTDERR,
    kFrameTypes
};

// How a data subpacket ends (the byte after its ZDLE).
enum End : uint8_t {
    ZCRCE = 'h',  // the frame ends, no answer
    ZCRCG = 'i',  // more follows, no answer
    ZCRCQ = 'j',  // more follows, answer ZACK
    ZCRCW = 'k',  // the frame ends, answer ZACK
};
inline constexpr uint8_t ZRUB0 = 'l', ZRUB1 = 'm';  // escaped 0x7f and 0xff

// ZRINIT's capabilities (ZF0).
inline constexpr uint8_t CANFDX = 0x01, CANOVIO = 0x02, CANBRK = 0x04, CANFC32 = 0x20,
                         ESCCTL = 0x40, ESC8 = 0x80;
// ZSINIT's flags (ZF0).
inline constexpr uint8_t TESCCTL = 0x40;
// ZFILE's conversion option (ZF0): binary, text, resume an interrupted file.
inline constexpr uint8_t ZCBIN = 1, ZCNL = 2, ZCRESUM = 3;

// The longest subpacket either side takes.
inline constexpr int kMaxSubpacket = 8192;

// A header: the frame type and its four bytes. Positions are little-endian
// (ZP0 first); flag headers keep ZF0 in the last byte (b[3]).
struct Header {
    uint8_t type = 0;
    std::array<uint8_t, 4> b{};

    static Header at(uint8_t type, uint32_t pos) {
        return {type, {static_cast<uint8_t>(pos), static_cast<uint8_t>(pos >> 8),
                       static_cast<uint8_t>(pos >> 16), static_cast<uint8_t>(pos >> 24)}};
    }
    static Header flags(uint8_t type, uint8_t f0, uint8_t f1 = 0, uint8_t f2 = 0, uint8_t f3 = 0) {
        return {type, {f3, f2, f1, f0}};
    }
    uint32_t pos() const {
        return b[0] | static_cast<uint32_t>(b[1]) << 8 | static_cast<uint32_t>(b[2]) << 16 |
               static_cast<uint32_t>(b[3]) << 24;
    }
    uint8_t f0() const { return b[3]; }
    uint8_t f1() const { return b[2]; }
};

uint16_t crc16(const uint8_t* data, size_t len, uint16_t crc = 0);
// CRC-32 as Zmodem sends it (the usual reflected polynomial, started at all
// ones); the caller complements the result before sending.
uint32_t crc32_update(const uint8_t* data, size_t len, uint32_t crc = 0xffffffffu);

// Which bytes go out escaped: ZDLE, DLE, XON, XOFF (and with their high bit
// set), a CR after "@" (a network's escape), and with all_controls every
// byte below 0x20 and from 0x7f to 0x9f and 0xff.
class Escaper {
public:
    explicit Escaper(bool all_controls = false);
    void put(std::string& out, uint8_t b) {
        const uint8_t last = last_;
        last_ = b;
        if (table_[b] || ((b & 0x7f) == '\r' && (last & 0x7f) == '@')) {
            out.push_back(static_cast<char>(ZDLE));
            b = b == 0x7f ? ZRUB0 : b == 0xff ? ZRUB1 : static_cast<uint8_t>(b ^ 0x40);
        }
        out.push_back(static_cast<char>(b));
    }
    void put(std::string& out, const uint8_t* data, size_t len) {
        for (size_t i = 0; i < len; ++i) put(out, data[i]);
    }
    bool all_controls() const { return all_; }

private:
    std::array<bool, 256> table_{};
    bool all_ = false;
    uint8_t last_ = 0;
};

// Appends a header: hex (with CR, LF and, except for ZACK and ZFIN, XON
// after it), or binary with CRC-16 or CRC-32.
void put_hex_header(std::string& out, const Header& h);
void put_bin_header(std::string& out, const Header& h, bool crc32, Escaper& esc);
// Appends a data subpacket: the escaped data, ZDLE and its end, the CRC.
void put_subpacket(std::string& out, const uint8_t* data, size_t len, End end, bool crc32,
                   Escaper& esc);

// Reads the line a byte at a time. Between frames it hunts for a header
// and skips what is not one; after a header that carries data the caller
// asks for the subpackets with expect_data.
class Decoder {
public:
    enum class Event : int8_t {
        None,       // nothing yet
        Header,     // header() holds a header with a good CRC
        BadHeader,  // a header's CRC or hex digits were wrong
        Data,       // a subpacket with a good CRC: data(), size(), end()
        BadData,    // a subpacket's CRC was wrong, an escape was bad, or it ran too long
        Cancel,     // five CANs in a row
    };

    Event feed(uint8_t c);
    // The next bytes are subpackets (after ZDATA, ZFILE, ZSINIT, ZCOMMAND),
    // checked with the CRC the header came with, max_len bytes each at the
    // most. Back to hunting after a bad one or a frame's end.
    void expect_data(int max_len = kMaxSubpacket);
    void hunt() { state_ = State::Hunt; }
    bool in_data() const { return state_ == State::Data || state_ == State::DataEsc ||
                                  state_ == State::Crc || state_ == State::CrcEsc; }

    const Header& header() const { return header_; }
    bool header_crc32() const { return crc32_; }
    bool header_hex() const { return kind_ == ZHEX; }
    const uint8_t* data() const { return data_.data(); }
    int size() const { return len_; }
    End end() const { return end_; }

private:
    enum class State : int8_t {
        Hunt, Pad, Kind, Bin, BinEsc, Hex, Data, DataEsc, Crc, CrcEsc
    };
    Event header_done();
    Event data_done();
    Event bad_data() {
        state_ = State::Hunt;
        return Event::BadData;
    }
    // Five CANs in a row, whatever state: the other side cancels.
    bool cancel_run(uint8_t c) {
        cans_ = c == CAN ? cans_ + 1 : 0;
        return cans_ >= 5;
    }

    State state_ = State::Hunt;
    int cans_ = 0;
    uint8_t kind_ = 0;
    bool crc32_ = false;
    std::array<uint8_t, 9> raw_{};  // type, 4 bytes, up to 4 check bytes
    int raw_len_ = 0;
    int hex_digits_ = 0;
    Header header_;
    std::array<uint8_t, kMaxSubpacket> data_{};
    int len_ = 0, max_len_ = kMaxSubpacket;
    bool restart_ = false;  // the next byte begins a new subpacket
    int hex_tail_ = 0;      // 2: a hex header's CR may follow, 1: its LF
    End end_ = ZCRCE;
    std::array<uint8_t, 4> crc_{};
    int crc_len_ = 0;
};

}  // namespace zm
