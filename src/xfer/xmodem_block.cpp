/*
 * Builds, checks and reads Xmodem and Ymodem blocks in memory, without touching the line or a
 * file. For sending, a file's name, length, time and mode become 128 data bytes, which the block
 * builder frames with a start byte, number, complement and check. For receiving, a block is
 * checked from the byte after its start byte, and a header's fields are then taken from its data.
 * The header parser tests no checksum itself, so it needs data that has already passed. The
 * functions share no state but a constant CRC table.
 */
#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "xfer/xmodem.h"

namespace xm {
namespace {

// CRC-16/XMODEM: polynomial 0x1021, initial 0, no reflection, no final xor.
constexpr std::array<uint16_t, 256> make_crc_table() {
    // Entry i is what a byte i in the top half of the register leaves after eight shifts. For i =
    // 1 the bit reaches 0x8000 after seven, and the eighth shifts it out and leaves 0x1021.
    std::array<uint16_t, 256> t{};
    for (int i = 0; i < 256; ++i) {
        uint16_t c = static_cast<uint16_t>(i << 8);
        for (int b = 0; b < 8; ++b)
            c = static_cast<uint16_t>((c & 0x8000) ? (c << 1) ^ 0x1021 : c << 1);
        t[static_cast<size_t>(i)] = c;
    }
    return t;
}
constexpr auto kCrcTable = make_crc_table();

}  // namespace

// The batch mode decides first; one_k counts only when there is no batch.
XferProtocolId crc_protocol(XmBatch batch, bool one_k) {
    if (batch == XmBatch::YmodemG) return XferProtocolId::YmodemG;
    if (batch == XmBatch::Ymodem) return XferProtocolId::Ymodem;
    return one_k ? XferProtocolId::Xmodem1k : XferProtocolId::XmodemCrc;
}

// Takes a whole byte per step through the table. No bytes give 0, and the text "123456789" gives
// 0x31c3, a handy test after a change.
uint16_t crc16(const uint8_t* data, size_t len) {
    uint16_t crc = 0;
    for (size_t i = 0; i < len; ++i)
        crc = static_cast<uint16_t>((crc << 8) ^ kCrcTable[((crc >> 8) ^ data[i]) & 0xff]);
    return crc;
}

uint8_t checksum(const uint8_t* data, size_t len) {
    unsigned sum = 0;
    for (size_t i = 0; i < len; ++i) sum += data[i];
    return static_cast<uint8_t>(sum);
}

int block_wait_ticks(int n, int baud_code) {
    // Keeps the division below from dividing by zero when the speed is unknown or zero.
    if (baud_code <= 0) baud_code = 1;
    // 32-bit integer arithmetic, as the timing table has it.
    int32_t extra = static_cast<int32_t>(n) * 19829 / (static_cast<int32_t>(baud_code) * 1000);
    // The time grows with the block and shrinks with the speed: 1028 bytes at code 96 add 20384212
    // / 96000 = 212 ticks, 394 in all.
    return kByteWait + extra;
}

// out needs room for len + 5 bytes with a CRC or len + 4 with a checksum, and data_len must not
// exceed len.
int build_block(uint8_t* out, uint8_t number, const uint8_t* data, int data_len, int len,
                bool crc) {
    out[0] = len == 1024 ? STX : SOH;
    out[1] = number;
    out[2] = static_cast<uint8_t>(255 - number);
    // data may already lie in place at out + 3, or overlap it, hence the test and memmove rather
    // than memcpy.
    if (data_len > 0 && data != out + 3) std::memmove(out + 3, data, static_cast<size_t>(data_len));
    if (data_len < len) std::memset(out + 3 + data_len, 0, static_cast<size_t>(len - data_len));
    const uint8_t* d = out + 3;
    if (crc) {
        // The check covers the padding too but not the three bytes before the data, and the CRC
        // goes out high byte first.
        uint16_t c = crc16(d, static_cast<size_t>(len));
        out[3 + len] = static_cast<uint8_t>(c >> 8);
        out[4 + len] = static_cast<uint8_t>(c);
        return len + 5;
    }
    out[3 + len] = checksum(d, static_cast<size_t>(len));
    return len + 4;
}

BlockCheck check_block(const uint8_t* rest, int data_len, bool crc) {
    // The sum is taken as int, so it doesn't wrap: 1 and 254 pass. Whether the number is the
    // expected one is left to the caller.
    if (rest[0] + rest[1] != 255) return BlockCheck::BadNumber;
    const uint8_t* d = rest + 2;
    if (crc) {
        uint16_t c = crc16(d, static_cast<size_t>(data_len));
        if (rest[2 + data_len] != (c >> 8) || rest[3 + data_len] != (c & 0xff))
            return BlockCheck::BadCheck;
        return BlockCheck::Good;
    }
    return rest[2 + data_len] == checksum(d, static_cast<size_t>(data_len)) ? BlockCheck::Good
                                                                            : BlockCheck::BadCheck;
}

Header parse_header(const uint8_t* data, int block_len) {
    Header h;
    // Any block_len other than 1024 is read as 128.
    const size_t n = block_len == 1024 ? 1024 : 128;
    size_t i = 0;
    while (i < n && data[i] != 0) ++i;
    h.name.assign(reinterpret_cast<const char*>(data), i);
    // A name that runs to the block's end, or to its last byte, leaves no
    // room for the length.
    if (i + 1 >= n) {
        h.no_room = true;
        return h;
    }
    ++i;  // the NUL
    long len = 0;
    bool digits = false, overflow = false;
    while (i < n && data[i] >= '0' && data[i] <= '9') {
        digits = true;
        len = len * 10 + (data[i] - '0');
        if (len > 0x7fffffffL) overflow = true, len = 0x7fffffffL;
        ++i;
    }
    // A length that overflowed counts as absent, and the time after it is then not read either.
    // "1234 14" gives length 1234 and time 12, as 14 is octal.
    h.has_length = digits && !overflow;
    h.length = h.has_length ? len : 0;
    // The modification time: a space, then seconds since 1970 (UTC) in octal.
    if (h.has_length && i < n && data[i] == ' ') {
        ++i;
        long long t = 0;
        bool octal = false;
        // The bound is tested before each multiplication, so t stays below 2^43 however many
        // digits follow.
        while (i < n && data[i] >= '0' && data[i] <= '7' && t < (1LL << 40)) {
            octal = true;
            t = t * 8 + (data[i] - '0');
            ++i;
        }
        if (octal && t > 0) h.mtime = t;
    }
    return h;
}

std::string stored_name(const std::string& sent) {
    size_t cut = sent.find_last_of("\\/:");
    std::string name = cut == std::string::npos ? sent : sent.substr(cut + 1);
    // Must come before xfer_safe_name, which would turn ".." into the usable name "_.". A path
    // that ends in a separator gives an empty name as well.
    if (name == "." || name == "..") name.clear();
    return xfer_safe_name(name);
}

XferTime local_time_of(long long seconds) {
    time_t when = static_cast<time_t>(seconds);
    struct tm tm {};
    localtime_r(&when, &tm);
    XferTime t;
    // struct tm counts years from 1900 and months from 0.
    t.year = tm.tm_year + 1900;
    t.month = tm.tm_mon + 1;
    t.day = tm.tm_mday;
    t.hour = tm.tm_hour;
    t.minute = tm.tm_min;
    t.second = tm.tm_sec;
    return t;
}

void make_header(uint8_t* data128, const std::string& name, long length, long long mtime,
                 unsigned mode) {
    // The zeros also serve as the NULs after the name and after the digits, which the copies below
    // don't write.
    std::memset(data128, 0, 128);
    if (name.empty()) return;
    char len_text[48];
    int n = mtime <= 0 ? std::snprintf(len_text, sizeof len_text, "%ld", length)
            : mode == 0 ? std::snprintf(len_text, sizeof len_text, "%ld %llo", length, mtime)
                        : std::snprintf(len_text, sizeof len_text, "%ld %llo %o", length, mtime, mode);
    // name + NUL + digits must fit in the 128 bytes with a NUL to spare.
    size_t room = 128 - 2 - static_cast<size_t>(n);
    // A longer name is cut to the room left: for length 1024 alone n is 4 and room 122, so name,
    // NUL and digits take 127 bytes and the last stays zero.
    size_t name_len = std::min(name.size(), room);
    std::memcpy(data128, name.data(), name_len);
    std::memcpy(data128 + name_len + 1, len_text, static_cast<size_t>(n));
}

}  // namespace xm
