/*
 * Checks the block and header functions of the Xmodem family on plain byte buffers, with no port,
 * clock or file behind them. Blocks come from the rig's builder and go to check_block from their
 * second byte on, whole first and then with one byte damaged. Headers are tested in both
 * directions: hand-made bytes are parsed, and made headers are parsed back or read as text. Each
 * test builds its own data, so their order does not matter.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "xfer/xmodem.h"
#include "xmodem_rig.h"

TEST(XmodemBlock, CrcCheckValueAndChecksum) {
    // 0x31C3 is the published check value of this CRC (polynomial 0x1021, initial value 0) for the
    // digits 1 to 9.
    EXPECT_EQ(xm::crc16(reinterpret_cast<const uint8_t*>("123456789"), 9), 0x31C3);
    const uint8_t d[3] = {200, 100, 1};
    // The sum is kept in one byte: 200 + 100 + 1 = 301, and 301 - 256 = 45.
    EXPECT_EQ(xm::checksum(d, 3), 45);
}

TEST(XmodemBlock, BuildPadsWithZerosAndChecks) {
    // 255 is the highest block number, and its complement is 0. The size is 3 bytes in front, 128
    // of data and 2 of CRC, 133 in all.
    std::string b = xt::blk(255, "abc", 128, true);
    ASSERT_EQ(b.size(), 133u);
    EXPECT_EQ(b[0], 1);
    EXPECT_EQ(static_cast<uint8_t>(b[1]), 255);
    EXPECT_EQ(b[2], 0);
    EXPECT_EQ(b.substr(3, 3), "abc");
    EXPECT_EQ(b.substr(6, 125), std::string(125, '\0'));
    // check_block takes the bytes after the start byte: number, complement, data, then CRC or
    // checksum.
    auto* rest = reinterpret_cast<const uint8_t*>(b.data() + 1);
    EXPECT_EQ(xm::check_block(rest, 128, true), xm::BlockCheck::Good);
    std::string bad = b;
    // Byte 50 lies in the data, which fills bytes 3 to 130, so the number pair still agrees and
    // only the CRC can fail.
    bad[50] ^= 1;
    EXPECT_EQ(xm::check_block(reinterpret_cast<const uint8_t*>(bad.data() + 1), 128, true), xm::BlockCheck::BadCheck);
    bad = b;
    // The complement of 255 must be 0; with 1 the pair disagrees, although data and CRC are
    // intact.
    bad[2] = 1;
    EXPECT_EQ(xm::check_block(reinterpret_cast<const uint8_t*>(bad.data() + 1), 128, true), xm::BlockCheck::BadNumber);
    std::string k = xt::blk(1, std::string(1024, 'x'), 1024, false);
    // The checksum takes one byte where the CRC takes two: 3 + 1024 + 1 = 1028.
    EXPECT_EQ(k.size(), 1028u);
    EXPECT_EQ(k[0], 2);
    EXPECT_EQ(xm::check_block(reinterpret_cast<const uint8_t*>(k.data() + 1), 1024, false), xm::BlockCheck::Good);
}

TEST(XmodemBlock, BlockWaitFollowsTheSpeed) {
    // The division is in whole numbers and drops the fraction: 182 + 17 = 199 ticks here, and 182
    // + 865 = 1047 at the slow speed below.
    EXPECT_EQ(xm::block_wait_ticks(1028, 1152), 182 + 1028 * 19829 / 1152000);
    EXPECT_EQ(xm::block_wait_ticks(131, 3), 182 + 131 * 19829 / 3000);
}

TEST(XmodemHeader, ParseTable) {
    struct Case {
        std::string raw;  // the header's data bytes up to the zeros
        std::string name;
        bool has_length;
        long length;
        long long mtime;
    } cases[] = {
        {std::string("FOO.TXT\0" "1234", 12), "FOO.TXT", true, 1234, 0},
        {std::string("foo\0" "99 13671564 100644", 22), "foo", true, 99, 013671564},
        {std::string("foo\0" "99 14370444203 0", 20), "foo", true, 99, 014370444203},
        {std::string("foo\0" "99 0", 8), "foo", true, 99, 0},
        {std::string("foo\0" "99 9", 8), "foo", true, 99, 0},  // not octal
        {std::string("foo\0" "99 ", 7), "foo", true, 99, 0},
        {std::string("foo\0", 4), "foo", false, 0, 0},
        {std::string("foo\0" "0", 5), "foo", true, 0, 0},
        {std::string("foo\0" "-5", 6), "foo", false, 0, 0},
        {std::string("foo\0" "99999999999999999999", 24), "foo", false, 0, 0},
        {std::string(128, 'A'), std::string(128, 'A'), false, 0, 0},  // no room: refused
        {std::string(127, 'A'), std::string(127, 'A'), false, 0, 0},  // NUL at the last byte
        {std::string(), "", false, 0, 0},
    };
    for (const auto& c : cases) {
        // The zero fill ends whatever the row leaves open: a length without its own NUL, or a name
        // of 127 bytes.
        uint8_t d[128] = {};
        std::memcpy(d, c.raw.data(), c.raw.size());
        xm::Header h = xm::parse_header(d);
        EXPECT_EQ(h.name, c.name) << c.name;
        EXPECT_EQ(h.has_length, c.has_length) << c.name;
        EXPECT_EQ(h.length, c.length) << c.name;
        // The label skips the first four bytes, and the test on the size keeps substr from
        // throwing on the empty row.
        EXPECT_EQ(h.mtime, c.mtime) << c.raw.substr(c.raw.size() < 4 ? 0 : 4);
        // Only the two rows of 127 and 128 letters expect no_room: such a name leaves no byte for
        // a length after its NUL.
        EXPECT_EQ(h.no_room, c.raw.size() >= 127 && c.raw.find('\0') == std::string::npos) << c.name;
    }
}

TEST(XmodemHeader, StoredNameIsTheLastComponentInItsOwnCase) {
    struct Case {
        const char* sent;
        const char* stored;
    } cases[] = {
        {"readme.txt", "readme.txt"}, {"../../etc/passwd", "passwd"},
        {"/etc/shadow", "shadow"},    {"C:\\DOS\\COMMAND.COM", "COMMAND.COM"},
        {"D:autoexec.bat", "autoexec.bat"}, {"Dir/MixedCase.Txt", "MixedCase.Txt"},
        {"dir/", ""}, {"..", ""}, {".", ""}, {"a/..", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(xm::stored_name(c.sent), c.stored) << c.sent;
}

TEST(XmodemHeader, MakeHeaderRoundTripsAndFitsLongNames) {
    uint8_t d[128];
    xm::make_header(d, "DATA.BIN", 1048577);
    xm::Header h = xm::parse_header(d);
    EXPECT_EQ(h.name, "DATA.BIN");
    EXPECT_EQ(h.length, 1048577);
    xm::make_header(d, std::string(300, 'N'), 42);
    h = xm::parse_header(d);
    EXPECT_EQ(h.length, 42);
    // A long name is cut so that the length still fits: 124 letters, a NUL, "42" and a last NUL
    // make 128 bytes.
    EXPECT_EQ(h.name.size(), 128u - 2 - 2);
    xm::make_header(d, "", 0);
    // An empty name must leave the whole block zero, which is how a Ymodem batch is ended.
    for (uint8_t b : d) EXPECT_EQ(b, 0);
    // The time (octal seconds since 1970) and the mode (octal st_mode), as
    // sz writes them.
    xm::make_header(d, "r2.bin", 20480, 1700000000, 0100640);
    // The fields start at byte 7, after the six letters of "r2.bin" and their NUL.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(d) + 7), "20480 14524770400 100640");
    EXPECT_EQ(xm::parse_header(d).mtime, 1700000000);
}
