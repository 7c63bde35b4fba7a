/*
 * Checks the code page 437 tables in three directions: code to Unicode, Unicode back to code, and
 * code to a plain ASCII substitute. Hand-picked codes pin down the lower half and the line-drawing
 * characters, while the system's own converter serves as an independent reference for codes 128 to
 * 255.
 */
#include "platform/cp437.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <cstring>

namespace {

TEST(Cp437, GlyphsOfTheControlCodes) {
    // Code 0 looks the same as a space, so two codes share U+0020; the reverse mapping has to
    // answer 32 for it.
    EXPECT_EQ(platform::cp437_to_unicode(0), U' ');
    EXPECT_EQ(platform::cp437_to_unicode(1), U'\u263A');   // smiling face
    EXPECT_EQ(platform::cp437_to_unicode(4), U'\u2666');   // diamond, the first menu title
    EXPECT_EQ(platform::cp437_to_unicode(16), U'\u25BA');  // submenu mark
    EXPECT_EQ(platform::cp437_to_unicode(24), U'\u2191');
    EXPECT_EQ(platform::cp437_to_unicode(31), U'\u25BC');
    EXPECT_EQ(platform::cp437_to_unicode(127), U'\u2302');
    EXPECT_EQ(platform::cp437_to_unicode('A'), U'A');
}

TEST(Cp437, BoxDrawingAndBlocks) {
    EXPECT_EQ(platform::cp437_to_unicode(0xC9), U'\u2554');  // double top-left corner
    EXPECT_EQ(platform::cp437_to_unicode(0xCD), U'\u2550');
    EXPECT_EQ(platform::cp437_to_unicode(0xDA), U'\u250C');
    EXPECT_EQ(platform::cp437_to_unicode(0xB3), U'\u2502');
    EXPECT_EQ(platform::cp437_to_unicode(0xDB), U'\u2588');
    EXPECT_EQ(platform::cp437_to_unicode(0xB0), U'\u2591');
    EXPECT_EQ(platform::cp437_to_unicode(0xFF), U'\u00A0');
}

// The upper half agrees with the C library's IBM437 converter.
TEST(Cp437, UpperHalfMatchesIconv) {
    // The LE form is asked for by name so that no byte order mark comes before the character; the
    // first four bytes of the output are then the code point, read as a little-endian number.
    iconv_t cd = iconv_open("UTF-32LE", "IBM437");
    // Which converters exist depends on the system, so a missing one skips the test and does not
    // fail it.
    if (cd == reinterpret_cast<iconv_t>(-1)) GTEST_SKIP() << "no IBM437 converter";
    for (int c = 128; c < 256; ++c) {
        char in[1] = {static_cast<char>(c)};
        char out[8] = {};
        char* ip = in;
        char* op = out;
        size_t il = 1, ol = sizeof out;
        ASSERT_NE(iconv(cd, &ip, &il, &op, &ol), static_cast<size_t>(-1)) << c;
        uint32_t u;
        std::memcpy(&u, out, 4);
        EXPECT_EQ(static_cast<uint32_t>(platform::cp437_to_unicode(static_cast<uint8_t>(c))), u) << "code " << c;
    }
    iconv_close(cd);
}

TEST(Cp437, ReverseMapping) {
    // A full round trip also proves that no two of these codes share a character. Codes below 32
    // stay out, since their pictures must map to -1, as checked after the loop.
    for (int c = 32; c < 256; ++c) {
        if (c == 127) continue;
        EXPECT_EQ(platform::unicode_to_cp437(platform::cp437_to_unicode(static_cast<uint8_t>(c))), c);
    }
    EXPECT_EQ(platform::unicode_to_cp437(U'\u263A'), -1);  // typed symbols do not become controls
    EXPECT_EQ(platform::unicode_to_cp437(U'\u20AC'), -1);  // no euro sign
}

TEST(Cp437, AsciiStandIns) {
    // Line pieces keep their direction, a full block becomes '#', and e acute (0x82) only loses
    // its accent.
    EXPECT_EQ(platform::cp437_to_ascii(0xC9), '+');
    EXPECT_EQ(platform::cp437_to_ascii(0xCD), '-');
    EXPECT_EQ(platform::cp437_to_ascii(0xBA), '|');
    EXPECT_EQ(platform::cp437_to_ascii(0xDB), '#');
    EXPECT_EQ(platform::cp437_to_ascii(0x82), 'e');
    EXPECT_EQ(platform::cp437_to_ascii('x'), 'x');
}

}  // namespace
