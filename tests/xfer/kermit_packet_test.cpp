// The Kermit packet layer: checks, framing, the codec, Send-Init, attributes
// and names.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>

#include "xfer/kermit_proto.h"

using namespace kermit;

namespace {

std::string bytes(const uint8_t* p, int n) { return std::string(reinterpret_cast<const char*>(p), n); }
const uint8_t* u8(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

// Returns the packet as it goes on the wire, with any padding, the mark, the check and the
// end-of-line. kermit_parse takes a line without its end-of-line, so the tests below drop the last
// character before parsing.
std::string frame(const KermitParams& p, char parity, int chk, char type, int seq, const std::string& data) {
    uint8_t out[kMaxWire];
    int n = kermit_frame(p, parity, chk, type, seq, u8(data), static_cast<int>(data.size()), out);
    return bytes(out, n);
}

// The source keeps its place between calls, so asking for field after field until one comes back
// empty encodes the whole text. The field buffer is twice the default limit.
std::string encode_all(const KermitParams& p, const std::string& in, int limit = 1000) {
    KermitSource s;
    s.use_text(in);
    std::string out;
    uint8_t field[2000];
    for (int n; (n = kermit_get_data(p, s, limit, field)) > 0;) out += bytes(field, n);
    return out;
}

// kermit_decode is told the size of the buffer, so a long run in the input is bounded by
// kMaxDecoded.
std::string decode(const KermitParams& p, const std::string& in) {
    uint8_t out[kMaxDecoded];
    size_t n = kermit_decode(p, u8(in), static_cast<int>(in.size()), out, sizeof out);
    return bytes(out, static_cast<int>(n));
}

KermitParams rpt_params() {
    KermitParams p;
    p.rpt_on = true;
    return p;
}

}  // namespace

// 0x2189 is the published check value of this CRC over the nine digits, so a wrong polynomial, bit
// order or start value shows up here and not as a mismatch with a real peer.
TEST(KermitCheck, Crc16KermitCheckValue) {
    EXPECT_EQ(kermit_crc16(u8("123456789"), 9), 0x2189);
}

TEST(KermitCheck, TypesOneTwoThreeOverTheSameBytes) {
    // "#", " ", "N" is LEN SEQ TYPE of a NAK with a one-character check.
    const std::string body = "# N";
    uint8_t c[3];
    kermit_block_check(1, u8(body), 3, c);
    // The sum is 35 + 32 + 78 = 145. Type 1 folds the top two bits of the low byte back in: 145 +
    // 2 = 147, and 147 & 63 = 19, sent as '3'. Type 2 sends the sum as two six-bit halves, 2 and
    // 17, which go out as a double quote and '1'.
    unsigned s = '#' + ' ' + 'N';
    EXPECT_EQ(c[0], tochar(static_cast<int>((s + ((s >> 6) & 3)) & 63)));
    kermit_block_check(2, u8(body), 3, c);
    EXPECT_EQ(c[0], tochar(static_cast<int>((s >> 6) & 63)));
    EXPECT_EQ(c[1], tochar(static_cast<int>(s & 63)));
    kermit_block_check(3, u8(body), 3, c);
    unsigned crc = kermit_crc16(u8(body), 3);
    // The 16 bits go out as 4, 6 and 6, high bits first, each made printable by tochar.
    EXPECT_EQ(bytes(c, 3), bytes(std::array<uint8_t, 3>{tochar(static_cast<int>(crc >> 12)),
                                                         tochar(static_cast<int>((crc >> 6) & 63)),
                                                         tochar(static_cast<int>(crc & 63))}
                                     .data(),
                                 3));
}

TEST(KermitFrame, LayoutAndRoundTripForEveryCheckType) {
    KermitParams p;
    for (int chk = 1; chk <= 3; ++chk) {
        std::string w = frame(p, 'N', chk, 'D', 5, "hello");
        ASSERT_EQ(w[0], '\x01');
        // LEN counts what follows it up to the end-of-line: sequence, type, the five data
        // characters and the check. With check type 3 that is 10.
        EXPECT_EQ(unchar(static_cast<uint8_t>(w[1])), 5 + 2 + chk);
        EXPECT_EQ(w[2], static_cast<char>(tochar(5)));
        EXPECT_EQ(w.back(), '\r');
        KermitPacket pk;
        EXPECT_EQ(kermit_parse(u8(w), static_cast<int>(w.size()) - 1, chk, pk), 'D');
        EXPECT_EQ(pk.seq, 5);
        EXPECT_EQ(bytes(pk.data, pk.len), "hello");
    }
}

TEST(KermitFrame, PaddingAndEolAsTheOtherSideAsked) {
    KermitParams p;
    p.npad = 2;
    p.padc = 0x7f;
    p.seol = 10;
    std::string w = frame(p, 'N', 1, 'Y', 0, "");
    // The padding is sent twice, here in front of the mark and below between the check and the
    // end-of-line.
    EXPECT_EQ(w.substr(0, 3), "\x7f\x7f\x01");
    EXPECT_EQ(w.substr(w.size() - 3), "\x7f\x7f\n");
}

TEST(KermitFrame, EvenAndOddParityOnEveryCharacter) {
    KermitParams p;
    // Parity goes on the mark, the check and the end-of-line too. The mark 0x01 has one bit set,
    // so even parity sends 0x81 and odd parity leaves it alone. The check is made over the
    // seven-bit characters, which is why the masked line still parses.
    for (char par : {'E', 'O'}) {
        std::string w = frame(p, par, 3, 'D', 1, "abc#");
        std::string masked;
        for (char c : w) {
            int ones = __builtin_popcount(static_cast<uint8_t>(c));
            EXPECT_EQ(ones % 2, par == 'E' ? 0 : 1);
            masked.push_back(static_cast<char>(c & 0x7f));
        }
        KermitPacket pk;
        EXPECT_EQ(kermit_parse(u8(masked), static_cast<int>(masked.size()) - 1, 3, pk), 'D');
    }
}

TEST(KermitParse, DamagedAndHostileLines) {
    KermitParams p;
    std::string good = frame(p, 'N', 3, 'D', 7, "data");
    good.pop_back();
    // 'Q' stands for a line that holds no usable packet. In the noise case a false mark comes
    // first, and the parser has to go on to the later one. A LEN of 0x22 means 2, too short for
    // sequence, type and one check character; a sequence character of 0x7f means 95.
    struct Case {
        const char* name;
        std::string line;
        char want;
    } cases[] = {
        {"good", good, 'D'},
        {"no mark", good.substr(1), 'Q'},
        {"noise then a packet", "xx\x01zz" + good, 'D'},
        {"bad check", good.substr(0, good.size() - 1) + "!", 'Q'},
        {"truncated", good.substr(0, good.size() - 2), 'Q'},
        {"length below 3", "\x01\x22 D", 'Q'},
        {"sequence above 63", "\x01#\x7fN" + good.substr(4), 'Q'},
        {"lower-case type is not an engine input",
         [&] {
             // Framed with a correct check, so the type is the one thing wrong with it: the answer
             // is '?' and not the 'Q' of a damaged line.
             std::string s = frame(p, 'N', 3, 's', 0, "");
             s.pop_back();
             return s;
         }(),
         '?'},
    };
    for (auto& c : cases) {
        KermitPacket pk;
        EXPECT_EQ(kermit_parse(u8(c.line), static_cast<int>(c.line.size()), 3, pk), c.want) << c.name;
    }
}

TEST(KermitParse, NakAndSendInitCheckLengthsDoNotFollowTheTypeInUse) {
    KermitParams p;
    for (int chk = 1; chk <= 3; ++chk) {
        // Parsed below with check type 4 - chk, so a NAK framed with type 1 is read while type 3
        // is in use, and the other way round. A NAK has no data, so its LEN is enough to tell how
        // long the check is.
        std::string nak = frame(p, 'N', chk, 'N', 3, "");
        nak.pop_back();
        KermitPacket pk;
        EXPECT_EQ(kermit_parse(u8(nak), static_cast<int>(nak.size()), 3 - chk + 1, pk), 'N') << chk;
    }
    // Send-Init carries a type 1 check whatever was agreed before, since it is the packet that
    // settles the check type.
    std::string s = frame(p, 'N', 1, 'S', 0, "~* @-#Y3~");
    s.pop_back();
    KermitPacket pk;
    EXPECT_EQ(kermit_parse(u8(s), static_cast<int>(s.size()), 3, pk), 'S');
}

TEST(KermitCodec, PrefixesAndTheirRoundTrip) {
    KermitParams p;
    p.ebq_on = true;
    p.rpt_on = true;
    // Prefixes stack in the order repeat, eighth bit, control. A control character is sent as its
    // value XOR 64: 13 becomes 77, 'M'. In "~#A" the '#' is no control prefix but the count,
    // tochar(3); four returns have the count '$'.
    struct Case {
        std::string in, out;
    } cases[] = {
        {"A", "A"},
        {"\r", "#M"},
        {"\x7f", "#?"},
        {"#", "##"},
        {"&", "#&"},
        {"~", "#~"},
        {"\xc1", "&A"},
        {"\x81", "&#A"},   // eighth bit and control: three characters
        {"\xff", "&#?"},
        {"AA", "AA"},      // a pair goes out literally
        {"AAA", "~#A"},
        {"\r\r\r\r", "~$#M"},
    };
    for (auto& c : cases) {
        EXPECT_EQ(encode_all(p, c.in), c.out) << c.out;
        EXPECT_EQ(decode(p, c.out), c.in) << c.out;
    }
}

TEST(KermitCodec, WithoutEighthBitPrefixingHighBytesGoRaw) {
    KermitParams p;
    // Bytes are classed by their low seven bits and keep the eighth: 0x8d is a control character
    // and becomes '#' 0xcd, while 0xa3 is '#' with the high bit set and so needs the quote.
    EXPECT_EQ(encode_all(p, "\xc1\x8d\xa3"), "\xc1#\xcd#\xa3");
    EXPECT_EQ(decode(p, "\xc1#\xcd#\xa3"), "\xc1\x8d\xa3");
}

TEST(KermitCodec, RunsAreCutAt94) {
    KermitParams p = rpt_params();
    std::string enc = encode_all(p, std::string(200, 'x'));
    // 200 is 94 + 94 + 12, and 94 is the largest count tochar can make printable. It comes out as
    // '~', the repeat prefix itself, so the decoder must take whatever follows a prefix as the
    // count.
    EXPECT_EQ(enc, std::string("~") + char(tochar(94)) + "x~" + char(tochar(94)) + "x~" + char(tochar(12)) + "x");
    EXPECT_EQ(decode(p, enc), std::string(200, 'x'));
}

TEST(KermitCodec, FieldLimitNeverSplitsAByte) {
    // Repeat counts stay off, otherwise the hundred equal bytes would fold into two runs. Each
    // 0x81 then costs three characters, "&#A", and 84 of them hold 28 bytes.
    KermitParams p;
    p.ebq_on = true;
    // 84 characters: a 90 packet length with block check 3.
    std::string in(100, '\x81');
    KermitSource s;
    s.use_text(in);
    uint8_t field[100];
    int n = kermit_get_data(p, s, 84, field);
    EXPECT_EQ(n, 84);
    EXPECT_EQ(s.consumed, 28);
    n = kermit_get_data(p, s, 83, field);
    EXPECT_EQ(n, 81);  // 83 holds 27 three-character bytes and two spare
}

TEST(KermitCodec, SevenBitSourceStopsBeforeAHighBitByte) {
    KermitParams p;
    KermitSource s;
    s.use_text("ab\xe9z");
    s.seven_bit = true;
    uint8_t field[100];
    // The call stops in front of 0xe9 and raises high_bit without consuming the byte, so the
    // caller can still decide what to do and go on from the same place.
    EXPECT_EQ(kermit_get_data(p, s, 84, field), 2);
    EXPECT_TRUE(s.high_bit);
    EXPECT_EQ(s.consumed, 2);
    p.ebq_on = true;  // with the prefix agreed the byte goes out
    // Cleared by hand so that the check below shows the next call did not raise it again. That
    // call picks up at 0xe9 and gives "&iz", three characters.
    s.high_bit = false;
    EXPECT_EQ(kermit_get_data(p, s, 84, field), 3);
    EXPECT_FALSE(s.high_bit);
}

TEST(KermitCodec, DecoderSurvivesDanglingPrefixesAndBadCounts) {
    KermitParams p = rpt_params();
    p.ebq_on = true;
    // Prefixes with nothing behind them, a count without a character, and count characters below
    // the space and above the printable range. The buffer is a mere 8 bytes, so an unchecked count
    // would overrun it. What comes out is left open; just its length is bounded.
    for (std::string s : {"#", "&", "~", "~!", "~\x01" "A", "~\xff" "A", "&#"}) {
        uint8_t out[8];
        size_t n = kermit_decode(p, u8(s), static_cast<int>(s.size()), out, sizeof out);
        EXPECT_LE(n, sizeof out) << s;
    }
}

TEST(KermitInit, MyFieldAtStartAndWithParity) {
    KermitParams p;
    uint8_t d[16];
    ASSERT_EQ(kermit_send_init_data(p, 'N', false, d), 11);
    EXPECT_EQ(bytes(d, 11), std::string("z* @-#Y3~") + char(tochar(12)) + char(tochar(31)));
    kermit_send_init_data(p, 'E', false, d);
    // With parity the eighth bit cannot cross the line, so the prefix is asked for outright
    // instead of the 'Y' that merely agrees to one.
    EXPECT_EQ(d[6], '&');
}

TEST(KermitInit, AdoptionRules) {
    // Each field character is a number plus 32 unless it is a prefix: 'Z' is 58, and '~' is 94 but
    // is held to 90. 'R' asks for a window of 50 and gets 31. Capabilities of ',' are 12,
    // attributes and windows; '(' is 8, attributes alone. The low bit says another capability
    // character follows, so in the last case 13 is followed by 2 and then the window, 8. A missing
    // or unusable value leaves the default: length 90, time-out 7, check type 1.
    struct Case {
        const char* name;
        std::string field;
        char parity;
        int spsiz, timeout, chk, window;
        bool ebq, rpt, attr, windows;
    } cases[] = {
        {"everything", "~/ @-#Y3~,R", 'N', 90, 15, 3, 31, false, true, true, true},
        {"window 50 becomes 31", "Z* @-#Y2~,R", 'N', 58, 10, 2, 31, false, true, true, true},
        {"window 4", "Z* @-#Y1~,$", 'N', 58, 10, 1, 4, false, true, true, true},
        {"window 0 turns windows off", "Z* @-#Y1~, ", 'N', 58, 10, 1, 0, false, true, true, false},
        {"no window capability", "Z* @-#Y1~( ", 'N', 58, 10, 1, 0, false, true, true, false},
        {"Y without parity: no eighth-bit prefix", "Z* @-#Y3~", 'N', 58, 10, 3, 0, false, true, false, false},
        {"Y with parity: prefix on", "Z* @-#Y3~", 'E', 58, 10, 3, 0, true, true, false, false},
        {"explicit prefix", "Z* @-#&3 ", 'N', 58, 10, 3, 0, true, false, false, false},
        {"short packet takes defaults", "", 'N', 90, 7, 1, 0, false, false, false, false},
        {"maxl below 10", "#", 'N', 90, 7, 1, 0, false, false, false, false},
        {"bad check type", "Z* @-#Y9", 'N', 58, 10, 1, 0, false, false, false, false},
        {"continued capabilities", std::string("Z* @-#Y3~") + char(tochar(13)) + char(tochar(2)) + "(", 'N', 58,
         10, 3, 8, false, true, true, true},
    };
    for (auto& c : cases) {
        // Fresh parameters for each case, so that nothing adopted from one field can pass for the
        // default in the next.
        KermitParams p;
        kermit_adopt_init(p, c.parity, false, u8(c.field), static_cast<int>(c.field.size()));
        EXPECT_EQ(p.spsiz, c.spsiz) << c.name;
        EXPECT_EQ(p.timeout, c.timeout) << c.name;
        EXPECT_EQ(p.chk_adopted, c.chk) << c.name;
        EXPECT_EQ(p.chk_req, c.chk) << c.name;
        EXPECT_EQ(p.window, c.window) << c.name;
        EXPECT_EQ(p.ebq_on, c.ebq) << c.name;
        EXPECT_EQ(p.rpt_on, c.rpt) << c.name;
        EXPECT_EQ(p.attr, c.attr) << c.name;
        EXPECT_EQ(p.windows, c.windows) << c.name;
    }
}

TEST(KermitInit, RepeatPrefixMustMatchWhatISentWhenIAmTheSender) {
    KermitParams p;
    std::string f = "Z* @-#Y3%";
    // The flag is true for the sender. It has already offered '~', so an answer of '%' means no
    // agreement and repeat counts stay off. The receiver, in the second call, is free to take the
    // prefix it was offered.
    kermit_adopt_init(p, 'N', true, u8(f), static_cast<int>(f.size()));
    EXPECT_FALSE(p.rpt_on);
    kermit_adopt_init(p, 'N', false, u8(f), static_cast<int>(f.size()));
    EXPECT_TRUE(p.rpt_on);
    EXPECT_EQ(p.rpt, '%');
    uint8_t d[16];
    kermit_send_init_data(p, 'N', true, d);
    EXPECT_EQ(d[8], '%');  // the ACK echoes the prefix in use
}

TEST(KermitAttrs, BuildOneOrTwoPackets) {
    std::string out[2];
    std::string date = "20200517 10:20:30";
    EXPECT_EQ(kermit_build_attrs(12345, date, 84, out), 1);
    // An item is a tag, a length character and the value: '%' is 5 for "12345", '1' is 17 for the
    // date. Together they take 7 + 19 = 26 characters, which fit in 84 but not in 20, so the
    // second call makes two packets.
    EXPECT_EQ(out[0], std::string("1%12345#1") + date);
    EXPECT_EQ(kermit_build_attrs(12345, date, 20, out), 2);
    EXPECT_EQ(out[0], "1%12345");
    EXPECT_EQ(out[1], "#1" + date);
}

TEST(KermitAttrs, ParseLengthsDatesAndOddItems) {
    // A length of -1 means none was given. Tag '!' counts in units of 1024 and 12 is taken as 13
    // of them. Unknown tags are stepped over by their own length character. An item that claims
    // more than is left, such as '~' for 94 with two characters to go, is read as far as the field
    // reaches.
    struct Case {
        const char* name;
        std::string field;
        long long length;
        std::string date;
    } cases[] = {
        {"length and date", "1%12345#120200517 10:20:30", 12345, "20200517 10:20:30"},
        {"approximate length", "!\"12", 13 * 1024, ""},
        {"unknown tags skipped", ".\"U1\"#AMJ1\"42", 42, ""},
        {"length past the end", "1~12", 12, ""},
        {"absurd length saturates", "1J" + std::string(42, '9'), 999999999999999999LL, ""},
        {"empty", "", -1, ""},
    };
    for (auto& c : cases) {
        KermitAttrs a;
        kermit_parse_attrs(u8(c.field), static_cast<int>(c.field.size()), a);
        // Any result of 10^18 or more is folded to one value, so the test asks that 42 nines stay
        // huge and do not wrap, without fixing where the parser stops.
        EXPECT_EQ(a.length >= 1000000000000000000LL ? 999999999999999999LL : a.length, c.length) << c.name;
        EXPECT_EQ(a.date, c.date) << c.name;
    }
}

TEST(KermitAttrs, DosStampRules) {
    struct Case {
        const char* text;
        bool ok;
        int y, mo, d, h, mi, s;
    } cases[] = {
        {"20200517 10:20:30", true, 2020, 5, 17, 10, 20, 30},
        {"900517 10:20", true, 1990, 5, 17, 10, 20, 0},  // year below 1900 gets 1900
        {"19700101 10", true, 1980, 1, 1, 10, 0, 0},      // years before 1980 count as 1980
        {"20200517 1:2", true, 2020, 5, 17, 0, 0, 0},     // odd time length: midnight
        {"20200500 10:20:30", false, 0, 0, 0, 0, 0, 0},
        {"20200017", false, 0, 0, 0, 0, 0, 0},
        {"00517", false, 0, 0, 0, 0, 0, 0},
        {"", false, 0, 0, 0, 0, 0, 0},
    };
    for (auto& c : cases) {
        uint16_t dd = 0, dt = 0;
        EXPECT_EQ(kermit_dos_stamp(c.text, &dd, &dt), c.ok) << c.text;
        if (!c.ok) continue;
        // The day takes the low 5 bits, the month the next 4, the year since 1980 the rest: 17 +
        // 160 + 20480 = 20657 for 2020-05-17. The time word below counts seconds in twos, so
        // 10:20:30 is 15 + 640 + 20480 = 21135.
        EXPECT_EQ(dd, c.d + 32 * c.mo + 512 * (c.y - 1980)) << c.text;
        EXPECT_EQ(dt, c.s / 2 + 32 * c.mi + 2048 * c.h) << c.text;
        XferTime t = kermit_dos_time(dd, dt);
        // Going back loses nothing here because the seconds in the table are even; an odd second
        // would come back one lower.
        EXPECT_EQ(kermit_format_date(t), kermit_format_date({c.y, c.mo, c.d, c.h, c.mi, c.s})) << c.text;
    }
}

TEST(KermitAttrs, DosWordsOverflowIntoTheFieldsAsStored) {
    // Month 15 and hour 31 fit the words; setting the time carries them over.
    XferTime t = kermit_dos_time(static_cast<uint16_t>(3 + 32 * 15 + 512 * 40),
                                 static_cast<uint16_t>(31 * 2048 + 63 * 32 + 31));
    // Each field is unpacked as it stands, with no range check: 1980 + 40, month 15, day 3, hour
    // 31, minute 63, and 31 two-second units make 62.
    EXPECT_EQ(kermit_format_date(t), "20201503 31:63:62");
}

TEST(KermitSeq, ArithmeticModulo64) {
    struct Case {
        int a, b;
        int distance;  // from a forward to b
    } cases[] = {{0, 0, 0}, {0, 63, 63}, {63, 0, 1}, {62, 1, 3}, {1, 62, 61}, {31, 32, 1}, {32, 31, 63}};
    for (const auto& c : cases) {
        EXPECT_EQ(seq_distance(c.a, c.b), c.distance) << c.a << " to " << c.b;
        // Adding the distance must lead back to b, also across the wrap: 62 + 3 is 65, which is 1.
        EXPECT_EQ(seq_add(c.a, c.distance), c.b) << c.a << " to " << c.b;
    }
    EXPECT_EQ(seq_next(63), 0);
    EXPECT_EQ(seq_prev(0), 63);
    // The % operator keeps the sign in C++, giving -1 for -65, so a bare remainder would fail
    // here.
    EXPECT_EQ(seq_wrap(-65), 63);
    // Both ends belong to the window, and it may run through 63 to 0: 58..2 holds nine numbers. 60
    // lies 2 beyond the low end and is in; 3 lies 9 beyond it, one past the high end, and is out.
    struct Window {
        int n, low, high;
        bool in;
    } windows[] = {
        {5, 5, 5, true},   {4, 5, 5, false},  {60, 58, 2, true}, {2, 58, 2, true},
        {3, 58, 2, false}, {57, 58, 2, false}, {0, 0, 63, true}, {10, 0, 9, false},
    };
    for (const auto& w : windows)
        EXPECT_EQ(seq_in_window(w.n, w.low, w.high), w.in) << w.n << " in " << w.low << ".." << w.high;
}

TEST(KermitNames, Conversions) {
    // Both ways drop the directories, so "../../etc/passwd" leaves the bare name, and both keep
    // the first dot, turning later ones and characters like '~' into 'X'. An 'X' put in stays a
    // capital even where the rest is lowered, as in "X.login". With no name left the remote form
    // is empty, but the local one is "x", because a received file needs some name.
    struct Case {
        const char* in;
        const char* remote;
        const char* local;
    } cases[] = {
        {"readme.txt", "README.TXT", "readme.txt"},  // received names keep their case
        {"R2.BIN", "R2.BIN", "r2.bin"},              // but one all in capitals was capitalised
        {"Mixed.Txt", "MIXED.TXT", "Mixed.Txt"},
        {".LOGIN", "X.LOGIN", "X.login"},
        {"a.b.c", "A.BXC", "a.bXc"},
        {".login", "X.LOGIN", "X.login"},
        {"x~y", "XXY", "xXy"},
        {"C:\\DOS\\FILE.EXE", "FILE.EXE", "file.exe"},
        {"dir/sub/Name", "NAME", "Name"},
        {"../../etc/passwd", "PASSWD", "passwd"},
        {"..", "X.X", "X.X"},
        {"", "", "x"},
        {"dir/", "", "x"},
    };
    for (auto& c : cases) {
        EXPECT_EQ(kermit_remote_name(c.in), c.remote) << c.in;
        EXPECT_EQ(kermit_local_name(c.in), c.local) << c.in;
    }
}
