// The Kermit extensions this program offers: long packets (framing, the
// header check, lengths refused), cautious control prefixing, and the
// Send-Init fields that offer long packets and streaming.
#include <gtest/gtest.h>

#include <string>

#include "xfer/kermit_proto.h"

using namespace kermit;

namespace {

std::string bytes(const uint8_t* p, int n) { return std::string(reinterpret_cast<const char*>(p), n); }
// The pointer is into the string's own storage, so it is good just as long as that string lives
// and is not changed.
const uint8_t* u8(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

// Sets long_len directly, as if the Send-Init exchange had already agreed on it. my_maxlx is what
// this side offers, long_len what the framing goes by.
KermitParams long_params(int len = 4096) {
    KermitParams p;
    p.my_maxlx = len;
    p.long_len = len;
    return p;
}

// A framed packet without its end of line.
std::string frame(const KermitParams& p, int chk, char type, int seq, const std::string& data) {
    // The buffer is static and shared by the calls, so the result is copied into a string before
    // the next call overwrites it.
    static uint8_t out[kMaxWire];
    int n = kermit_frame(p, 'N', chk, type, seq, u8(data), static_cast<int>(data.size()), out);
    // kermit_frame counts the end-of-line character, and the parser is given lines without it, so
    // the last character is dropped.
    return bytes(out, n - 1);
}

// Plain letters need no prefixes, and the run of 26 makes shifted data show up in a comparison.
std::string field_of(size_t n) {
    std::string s;
    for (size_t i = 0; i < n; ++i) s.push_back(static_cast<char>('A' + i % 26));
    return s;
}

// Returns the packet type, or 'Q' for a line that is refused. A max_long of 0 takes no extended
// packets.
char parse(const std::string& line, int chk, KermitPacket& pk, int max_long) {
    return kermit_parse(u8(line), static_cast<int>(line.size()), chk, pk, max_long);
}

}  // namespace

TEST(KermitLong, ExtendedLayoutHeaderCheckAndRoundTrip) {
    for (int chk = 1; chk <= 3; ++chk) {
        const std::string data = field_of(3000);
        const std::string line = frame(long_params(), chk, 'D', 5, data);
        // The leading 1 is the MARK. For check type 3 the line is 1 + 6 + 3000 + 3 = 3010
        // characters.
        ASSERT_EQ(line.size(), 1u + kLongHeader + data.size() + static_cast<size_t>(chk)) << chk;
        EXPECT_EQ(line[1], ' ');  // LEN tochar(0)
        // The extended length counts the data and the block check, not the header: 3003 goes out
        // as the digits 31 and 58.
        EXPECT_EQ(unchar(line[4]) * 95 + unchar(line[5]), 3000 + chk);
        uint8_t h[3];
        // The header check is a type 1 check whatever type the packet uses. It covers the five
        // characters from LEN to the second length digit, at indexes 1 to 5, and stands at index
        // 6.
        kermit_block_check(1, u8(line) + 1, 5, h);
        EXPECT_EQ(static_cast<uint8_t>(line[6]), h[0]);
        KermitPacket pk;
        ASSERT_EQ(parse(line, chk, pk, 4096), 'D') << chk;
        EXPECT_EQ(pk.seq, 5);
        EXPECT_EQ(bytes(pk.data, pk.len), data);
    }
    // A short field stays a normal packet even with long packets agreed.
    const std::string normal = frame(long_params(), 3, 'D', 1, "abc");
    // A normal LEN counts the data, the number and type characters, and the check: 3 + 2 + 3 = 8.
    EXPECT_EQ(unchar(normal[1]), 3 + 2 + 3);
}

TEST(KermitLong, TheLongestFieldAndNoLongPacketsWithoutAgreement) {
    // The field alone is as long as the whole extended length may be, so the 3 check characters
    // have to displace 3 characters of data.
    const std::string huge = field_of(kMaxLongLen);
    std::string line = frame(long_params(kMaxLongLen), 3, 'D', 0, huge);
    EXPECT_EQ(line.size(), 1u + kLongHeader + kMaxLongLen);  // the field was cut to fit LENX
    KermitPacket pk;
    EXPECT_EQ(parse(line, 3, pk, kMaxLongLen), 'D');
    EXPECT_EQ(pk.len, kMaxLongLen - 3);
    // Not agreed: the field is cut to a normal packet.
    EXPECT_EQ(unchar(frame(KermitParams{}, 3, 'D', 0, huge)[1]), kMaxLen);
}

TEST(KermitLong, DamagedAndHostileExtendedPackets) {
    // The extended length here is 1000 + 3 = 1003, digits 10 and 53, which is why a limit of 999
    // refuses it.
    const std::string good = frame(long_params(), 3, 'D', 9, field_of(1000));
    // Changes one character in a copy and recomputes no check, so the cases with an altered length
    // also break the header check. Index 500 falls on a letter, so '?' is a real change.
    auto with = [&](size_t at, char c) {
        std::string s = good;
        s[at] = c;
        return s;
    };
    struct Case {
        const char* name;
        std::string line;
        int max_long;
        char want;
    } cases[] = {
        {"good", good, 4096, 'D'},
        {"not offered", good, 0, 'Q'},
        {"over the length taken", good, 999, 'Q'},
        {"header check wrong", with(6, static_cast<char>(good[6] ^ 1)), 4096, 'Q'},
        {"length says more than the line holds", with(5, static_cast<char>(good[5] + 1)), 4096, 'Q'},
        {"length says less: the check fails", with(5, static_cast<char>(good[5] - 1)), 4096, 'Q'},
        {"length character out of range", with(4, '\x7f'), 4096, 'Q'},
        {"data damaged", with(500, '?'), 4096, 'Q'},
        {"header cut short", good.substr(0, 5), 4096, 'Q'},
        {"a MARK inside restarts the parse", good.substr(0, 400) + frame(long_params(), 3, 'Y', 2, ""), 4096, 'Y'},
    };
    for (auto& c : cases) {
        KermitPacket pk;
        EXPECT_EQ(parse(c.line, 3, pk, c.max_long), c.want) << c.name;
        // Checked for refused lines too: a length claimed in a bad header must not leave pk.len
        // beyond the buffer's limit.
        EXPECT_LE(pk.len, kMaxLongLine) << c.name;
    }
}

TEST(KermitCautious, WhichControlCharactersKeepTheirPrefix) {
    KermitParams p;
    p.cautious = true;
    std::string raw, kept;
    for (int b = 0; b < 256; ++b) {
        const uint8_t c7 = b & 0x7f;
        // Keeps 0 to 31 and 127 together with their 8-bit twins, 66 values in all; the others are
        // not control characters.
        if (c7 >= 32 && c7 != 127) continue;
        (kermit_ctl_prefixed(p, static_cast<uint8_t>(b)) ? kept : raw).push_back(static_cast<char>(b));
    }
    // The length is given because the string begins with a zero byte. Kept are NUL, the MARK (1),
    // carriage return and DEL, and the same four with the high bit set.
    EXPECT_EQ(kept, std::string("\x00\x01\x0d\x7f\x80\x81\x8d\xff", 8));
    EXPECT_EQ(raw.size(), 2u * 33 - 8);
    p.xon_xoff = true;
    // XON and XOFF, 17 and 19, and their twins with 128 added, are prefixed once the line uses
    // them for flow control.
    for (int b : {17, 19, 145, 147}) EXPECT_TRUE(kermit_ctl_prefixed(p, static_cast<uint8_t>(b))) << b;
    p.xon_xoff = false;
    p.seol = 10;  // the end of line the other side asked for
    EXPECT_TRUE(kermit_ctl_prefixed(p, 10));
    EXPECT_TRUE(kermit_ctl_prefixed(p, 138));
    // Full prefixing, a line with parity, or eighth-bit prefixing: all.
    KermitParams full;
    // Copied from p while cautious is set, so the added parity or eighth-bit setting alone must
    // bring back full prefixing.
    KermitParams parity = p;
    parity.parity_line = true;
    KermitParams ebq = p;
    ebq.ebq_on = true;
    for (const KermitParams* q : {&full, &parity, &ebq})
        for (int b : {2, 9, 27, 31, 130, 155}) EXPECT_TRUE(kermit_ctl_prefixed(*q, static_cast<uint8_t>(b))) << b;
    // The control for the loop above: the same bytes go bare under plain cautious prefixing. The
    // list leaves out 10, which seol now makes prefixed.
    for (int b : {2, 9, 27, 31, 130, 155}) EXPECT_FALSE(kermit_ctl_prefixed(p, static_cast<uint8_t>(b))) << b;
}

TEST(KermitCautious, EveryByteRoundTripsAndTheFieldHoldsNoUnsafeCharacter) {
    KermitParams p;
    p.cautious = true;
    std::string all;
    for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
    KermitSource src;
    src.use_text(all);
    uint8_t field[1024];
    int n = kermit_get_data(p, src, sizeof field, field);
    // The whole text must fit in one field, or the counts and the round trip below would cover
    // just a part of the byte values.
    ASSERT_EQ(src.consumed, 256);
    for (int i = 0; i < n; ++i)
        for (int bad : {0, 1, 13, 127, 128, 129, 141, 255}) EXPECT_NE(field[i], bad) << i;
    // Comes to 266: one character for each byte, and one more for each of the ten that need a
    // prefix. Repeat and eighth-bit prefixes are off, so those characters cost nothing extra.
    EXPECT_EQ(n, 256 + 8 + 2);  // 8 controls prefixed, and "#" and its 8-bit twin
    uint8_t out[512];
    size_t m = kermit_decode(p, field, n, out, sizeof out);
    EXPECT_EQ(bytes(out, static_cast<int>(m)), all);
}

TEST(KermitInitExt, OffersLongPacketsAndStreaming) {
    KermitParams p;
    p.my_maxlx = 4096;
    uint8_t d[kInitMax];
    // Eighteen characters put the capabilities at index 9, the window at 10, the long length at 11
    // and 12 and WHATAMI at 17.
    ASSERT_EQ(kermit_send_init_data(p, 'N', false, d), 18);
    EXPECT_EQ(unchar(d[9]), kCapAttr | kCapWindows | kCapLong);
    EXPECT_EQ(unchar(d[11]) * 95 + unchar(d[12]), 4096);
    EXPECT_EQ(unchar(d[17]), kWhatamiFlag);  // streaming not offered on this line
    p.stream_mode = KermitStreaming::Auto;
    p.line_reliable = true;
    kermit_send_init_data(p, 'N', false, d);
    EXPECT_EQ(unchar(d[17]), kWhatamiFlag | kWhatamiStream);
    // In the ACK streaming is offered only when it was agreed.
    kermit_send_init_data(p, 'N', true, d);
    // p.streaming is still false here, so the ACK leaves the bit out although the mode and the
    // line would allow it.
    EXPECT_EQ(unchar(d[17]), kWhatamiFlag);
    // Window 1: no sliding windows offered.
    p.my_window = 1;
    kermit_send_init_data(p, 'N', false, d);
    EXPECT_EQ(unchar(d[9]) & kCapWindows, 0);
}

TEST(KermitInitExt, AdoptingLongPacketsAndStreaming) {
    // C-Kermit's Send-Init at its defaults, and variations.
    const std::string ck = "~/ @-#Y3~^>J)0___N\"U1@";
    struct Case {
        const char* name;
        std::string field;
        bool reliable;
        int long_len;
        bool streaming;
    } cases[] = {
        {"C-Kermit: 3999, streams on a reliable line", ck, true, 3999, true},
        {"C-Kermit on a serial line: no streaming", ck, false, 3999, false},
        {"more than I take: mine", "~/ @-#Y3~^>~~0___N", true, 4096, true},
        {"no length given: 500", "~/ @-#Y3~^>", false, 500, false},
        {"zero length: 500", "~/ @-#Y3~^>  ", false, 500, false},
        {"length out of range: 500", "~/ @-#Y3~^>\x7f!", false, 500, false},
        {"length of a normal packet: none", "~/ @-#Y3~^> z", false, 0, false},
        {"no long-packet capability", "~/ @-#Y3~,>J)0___N", true, 0, true},
        {"check 1: no long packets", "~/ @-#Y1~^>J)0___N", true, 0, true},
        {"stream bit without the flag", "~/ @-#Y3~^>J)0___(", true, 3999, false},
        {"WHATAMI missing", "~/ @-#Y3~^>J)0___", true, 3999, false},
    };
    for (auto& c : cases) {
        // Adopting writes into the parameters, so each case starts from fresh ones and no earlier
        // agreement carries over.
        KermitParams p;
        p.my_maxlx = 4096;
        p.stream_mode = KermitStreaming::Auto;
        p.line_reliable = c.reliable;
        kermit_adopt_init(p, 'N', true, u8(c.field), static_cast<int>(c.field.size()));
        EXPECT_EQ(p.long_len, c.long_len) << c.name;
        EXPECT_EQ(p.streaming, c.streaming) << c.name;
        // The normal packet length is the same in each case, whatever becomes of the long one, and
        // is 90 though the peer's '~' offers 94.
        EXPECT_EQ(p.spsiz, 90) << c.name;
    }
    // Offering none (the plain protocol's values), nothing is adopted.
    KermitParams plain;
    kermit_adopt_init(plain, 'N', true, u8(ck), static_cast<int>(ck.size()));
    EXPECT_EQ(plain.long_len, 0);
    EXPECT_FALSE(plain.streaming);
    // On needs no reliable line, but the peer's claim is still in the field being adopted.
    plain.stream_mode = KermitStreaming::On;  // said on by the user: any line
    kermit_adopt_init(plain, 'N', true, u8(ck), static_cast<int>(ck.size()));
    EXPECT_TRUE(plain.streaming);
}

TEST(KermitInitExt, ASlowLineIsOfferedShorterLongPacketsAndASmallerWindow) {
    // At 960 characters a second a packet is 960 * 3 / 4 = 720 and the window 4800 / 720, cut to
    // 6. At 240 the 180 is raised to 500 and 1200 / 500 gives 2. At 11520 the 8640 is capped at
    // 4096 and 57600 / 4096 gives 14.
    struct Case {
        int cps, maxlx, window;
    } cases[] = {
        {0, 4096, 31},     // speed unknown: the settings as they are
        {960, 720, 6},     // 9600 baud: 3/4 s packets, 5 s of them
        {240, 500, 2},     // 2400 baud: never under 500, at least 2
        {11520, 4096, 14}, // 115200 baud
    };
    for (const Case& c : cases) {
        KermitParams p;
        p.my_maxlx = 4096;
        p.line_cps = c.cps;
        uint8_t d[kInitMax];
        ASSERT_EQ(kermit_send_init_data(p, 'N', false, d), 18);
        EXPECT_EQ(unchar(d[11]) * 95 + unchar(d[12]), c.maxlx) << c.cps;
        EXPECT_EQ(unchar(d[10]), c.window) << c.cps;
        // The shorter offer is a request to the peer and does not lower the limit for packets that
        // arrive.
        EXPECT_EQ(kermit_long_accept(p), 4096) << c.cps;  // what is taken stays
    }
    // Without long packets offered the window is the plain protocol's.
    KermitParams plain;
    plain.line_cps = 960;
    uint8_t d[kInitMax];
    // With no long length to offer the field ends after the window at index 10, and the slow line
    // does not shrink that window.
    ASSERT_EQ(kermit_send_init_data(plain, 'N', false, d), 11);
    EXPECT_EQ(unchar(d[10]), 31);
}
