// B+ check values, quoting, the wire frame and host file names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "xfer/bplus.h"

namespace {

// Checks the engine's check values, packet frames and file name helpers by calling them directly,
// with no line or host. frame_of fills a slot, builds the frame in a buffer of bplus_frame_max()
// bytes and cuts it to the returned length, so the tests can count from either end. The layout
// they rely on is DLE, B, sequence digit, quoted type and data, ETX, then a checksum or a two-byte
// CRC.
std::vector<uint8_t> frame_of(uint8_t type, const std::vector<uint8_t>& data, int seq, bool crc) {
    BplusSlot slot;
    slot.seq = seq;
    slot.type = type;
    slot.len = static_cast<int>(data.size());
    for (size_t i = 0; i < data.size(); ++i) slot.data[i] = data[i];
    std::vector<uint8_t> out(bplus_frame_max());
    out.resize(static_cast<size_t>(bplus_frame(slot, crc, out.data())));
    return out;
}

TEST(BplusCheck, ChecksumOfAbcIs0xAD) {
    // Each step rotates the sum left by one bit, adds the byte and folds a carry back in: 0x61;
    // 0xC2 + 0x62 = 0x124, folded to 0x25; 0x4A + 0x63 = 0xAD.
    uint8_t sum = 0;
    for (char c : std::string("abc")) sum = bplus_checksum_add(sum, static_cast<uint8_t>(c));
    EXPECT_EQ(sum, 0xAD);
}

TEST(BplusCheck, ChecksumFoldsTheCarry) {
    // 0x80 rotates to 0x01; 0x01 + 0xFF carries out and comes back as 1.
    EXPECT_EQ(bplus_checksum_add(0x80, 0xFF), 0x01);
    EXPECT_EQ(bplus_checksum_add(0x00, 0xFF), 0xFF);
}

TEST(BplusCheck, CrcCheckValueAndZeroRemainder) {
    const std::string digits = "123456789";
    const auto* p = reinterpret_cast<const uint8_t*>(digits.data());
    uint16_t crc = bplus_crc(p, 9);
    EXPECT_EQ(crc, 0x29B1);
    // Running the CRC on over its own two bytes, high byte first, leaves 0; the swapped order
    // would not.
    crc = bplus_crc_add(crc, 0x29);
    crc = bplus_crc_add(crc, 0xB1);
    EXPECT_EQ(crc, 0);
}

TEST(BplusFrame, QuotesTheSixControlsOnly) {
    auto f = frame_of('N', {0x10, 0x90, 0x03, 0x05, 0x11, 0x13, 0x15, 0x00, 0x1B}, 3, false);
    std::vector<uint8_t> head(f.begin(), f.begin() + 3);
    EXPECT_EQ(head, (std::vector<uint8_t>{16, 'B', '3'}));
    // Dropping one byte removes the whole check only because this packet's checksum is 0x7B, which
    // needs no quoting.
    std::vector<uint8_t> body(f.begin() + 3, f.end() - 1);
    std::vector<uint8_t> want = {'N', 16, 'P', 0x90, 16,  'C',  16,   'E', 16,
                                 'Q', 16, 'S', 16,   'U', 0x00, 0x1B, 3};
    EXPECT_EQ(body, want);
}

TEST(BplusFrame, CheckCoversSequenceDataAndEtx) {
    auto f = frame_of('T', {'C'}, 4, false);
    uint8_t sum = 0;
    for (uint8_t b : {uint8_t('4'), uint8_t('T'), uint8_t('C'), uint8_t(3)})
        sum = bplus_checksum_add(sum, b);
    ASSERT_EQ(f.size(), 7u);
    EXPECT_EQ(f.back(), sum);

    auto c = frame_of('T', {'C'}, 4, true);
    const uint8_t covered[] = {'4', 'T', 'C', 3};
    uint16_t crc = bplus_crc(covered, 4);
    ASSERT_EQ(c.size(), 8u);
    EXPECT_EQ(c[6], crc >> 8);
    EXPECT_EQ(c[7], crc & 0xFF);
}

TEST(BplusFrame, CheckBytesAreQuotedToo) {
    // Find a one-byte packet whose checksum is DLE: it must travel quoted.
    for (int b = 0; b < 256; ++b) {
        uint8_t sum = 0;
        for (uint8_t x : {uint8_t('1'), uint8_t('N'), uint8_t(b), uint8_t(3)})
            sum = bplus_checksum_add(sum, x);
        // b = 0x25 gets here: the sum is 0xB0 after N, 0x61 + 0x25 = 0x86 after b, and 0x0D + 3 =
        // 16 after ETX.
        if (sum != 16) continue;
        auto f = frame_of('N', {static_cast<uint8_t>(b)}, 1, false);
        EXPECT_EQ(f[f.size() - 2], 16);
        EXPECT_EQ(f.back(), 'P');
        return;
    }
    FAIL() << "no byte gives checksum DLE";
}

TEST(BplusNames, BaseNameAndPlainName) {
    struct Case {
        const char* host;
        const char* base;
        bool plain;
    };
    // A slash, backslash or colon ends the part that is dropped, and a remainder of . or .. counts
    // as empty. A name is plain only if nothing was dropped and something is left.
    const Case cases[] = {
        {"FILE.TXT", "FILE.TXT", true},
        {"C:\\DL\\FILE.TXT", "FILE.TXT", false},
        {"../../etc/passwd", "passwd", false},
        {"/etc/passwd", "passwd", false},
        {"A:NAME", "NAME", false},
        {"dir/", "", false},
        {"..", "", false},
        {".", "", false},
        {"", "", false},
        {"sub\\..", "", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(bplus_base_name(c.host), c.base) << c.host;
        EXPECT_EQ(bplus_plain_name(c.host), c.plain) << c.host;
    }
}

}  // namespace
