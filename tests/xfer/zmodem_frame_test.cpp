// Zmodem's headers and subpackets: what goes out, what the decoder makes of
// it, and what it makes of damage, noise and a cancel.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "xfer/zmodem_frame.h"

using namespace zm;
using E = Decoder::Event;

namespace {

// Builds frames with the put functions, feeds them to the Decoder byte by byte and compares the
// events that come out with what went in. frame() makes a ZDATA header with its subpackets, and
// decode() records each event other than None as one Seen. The decoder has to be told that data
// follows, so expect_data must be called after such a header and before the next byte is fed. The
// tests then damage, pad, split or cut the same bytes and check which events remain.
struct Seen {
    E event;
    Header header;
    std::string data;
    End end = ZCRCE;
};

// Feeds bytes; after each header that carries data, asks for its subpackets.
std::vector<Seen> decode(const std::string& bytes, int max_len = kMaxSubpacket) {
    Decoder d;
    std::vector<Seen> out;
    for (char ch : bytes) {
        const E e = d.feed(static_cast<uint8_t>(ch));
        if (e == E::None) continue;
        Seen s{e, d.header(), {}, ZCRCE};
        if (e == E::Data) {
            // The length is given because the data may hold NUL bytes.
            s.data.assign(reinterpret_cast<const char*>(d.data()), static_cast<size_t>(d.size()));
            s.end = d.end();
        }
        out.push_back(s);
        // One call covers the whole run of subpackets, since the decoder goes on by itself after
        // ZCRCG and ZCRCQ. Types outside this list get no expect_data, so bytes after them are
        // read as the search for a new header.
        if (e == E::Header && (d.header().type == ZDATA || d.header().type == ZFILE ||
                               d.header().type == ZSINIT))
            d.expect_data(max_len);
    }
    return out;
}

std::string every_byte() {
    std::string s;
    for (int i = 0; i < 256; ++i) s.push_back(static_cast<char>(i));
    return s;
}

// Each end in the list sends the same data once more. An empty list gives the bare header, which
// leaves the decoder waiting for a subpacket.
std::string frame(bool crc32, bool all_controls, const std::string& data,
                  const std::vector<End>& ends) {
    Escaper esc(all_controls);
    std::string out;
    // The four bytes of the position differ, so a mix-up in their order would show.
    put_bin_header(out, Header::at(ZDATA, 0x01020304), crc32, esc);
    for (End e : ends)
        put_subpacket(out, reinterpret_cast<const uint8_t*>(data.data()), data.size(), e, crc32, esc);
    return out;
}

}  // namespace

TEST(ZmodemFrame, HexHeaderIsWhatLrzszSends) {
    std::string out;
    put_hex_header(out, Header::at(ZRQINIT, 0));
    // The literal is split because B is a hex digit and would otherwise join the \x18 escape.
    // After B come ten digits for the type and four header bytes, then four for the CRC.
    EXPECT_EQ(out, std::string("**\x18" "B00000000000000\r\x8a\x11"));
    out.clear();
    put_hex_header(out, Header::at(ZFIN, 0));  // no XON after ZFIN or ZACK
    EXPECT_EQ(out.back(), '\x8a');
    out.clear();
    put_hex_header(out, Header::flags(ZRINIT, CANFDX | CANOVIO | CANFC32));
    // Type 01, three zero bytes and then the flags, 0x01 | 0x02 | 0x20 = 0x23. The last four
    // digits, be50, are the CRC.
    EXPECT_EQ(out, std::string("**\x18" "B0100000023be50\r\x8a\x11"));
}

TEST(ZmodemFrame, HeadersAndSubpacketsComeBackWhole) {
    struct Case {
        bool crc32, all_controls;
    } cases[] = {{false, false}, {true, false}, {false, true}, {true, true}};
    const std::string data = every_byte() + every_byte();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.crc32) + std::to_string(c.all_controls));
        const std::string wire = frame(c.crc32, c.all_controls, data, {ZCRCG, ZCRCQ, ZCRCW});
        if (c.all_controls)
            for (char ch : wire) {
                const uint8_t b = static_cast<uint8_t>(ch);
                // The mask drops the high bit, so 0x91 is ruled out just like 0x11, and 0xff like
                // 0x7f.
                EXPECT_TRUE(b == ZDLE || ((b & 0x7f) >= 0x20 && (b & 0x7f) != 0x7f)) << int(b);
            }
        auto seen = decode(wire);
        // One header and three subpackets: a single ZDATA header serves them all.
        ASSERT_EQ(seen.size(), 4u);
        EXPECT_EQ(seen[0].event, E::Header);
        EXPECT_EQ(seen[0].header.type, ZDATA);
        EXPECT_EQ(seen[0].header.pos(), 0x01020304u);
        const End ends[] = {ZCRCG, ZCRCQ, ZCRCW};
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(seen[1 + i].event, E::Data);
            EXPECT_TRUE(seen[1 + i].data == data);
            EXPECT_EQ(seen[1 + i].end, ends[i]);
        }
    }
}

// Flow control bytes the line adds, noise between frames and a hex
// header's CR LF XON before its subpacket are skipped.
TEST(ZmodemFrame, NoiseAndFlowControlBetweenAndInsideFramesAreSkipped) {
    Escaper esc;
    std::string wire = "garbage**\x18Z*\x18";  // a false start
    put_hex_header(wire, Header::flags(ZSINIT, 0));
    // The explicit length of 1 sends the NUL itself as data. After a hex header the subpacket
    // carries a 16-bit CRC.
    put_subpacket(wire, reinterpret_cast<const uint8_t*>("\0"), 1, ZCRCW, false, esc);
    std::string body = frame(true, false, "abc", {ZCRCE});
    // Starting at 6 leaves the opening of the frame whole. Each insertion lengthens the body by
    // one while i moves on by three, so two frame bytes stand between XONs and the loop still
    // ends.
    for (size_t i = 6; i < body.size(); i += 3) body.insert(i, 1, '\x11');  // XONs
    wire += "\x13" + body;
    auto seen = decode(wire);
    // The garbage and the false start must give no event at all, not even a BadHeader.
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[0].header.type, ZSINIT);
    EXPECT_EQ(seen[1].event, E::Data);
    EXPECT_EQ(seen[1].data, std::string(1, '\0'));
    EXPECT_EQ(seen[2].header.type, ZDATA);
    EXPECT_EQ(seen[3].data, "abc");
}

// Any one byte of a header or subpacket changed: never a header or a
// subpacket that differs from what was sent.
TEST(ZmodemFrame, ADamagedByteNeverPassesForGood) {
    for (bool crc32 : {false, true}) {
        // The last two bytes need escaping, so the flips also hit escape sequences.
        const std::string data = "0123456789abcdef\x18\x11";
        const std::string wire = frame(crc32, false, data, {ZCRCW});
        for (size_t i = 0; i < wire.size(); ++i)
            for (int flip : {0x01, 0x80, 0x22}) {
                std::string bad = wire;
                bad[i] = static_cast<char>(bad[i] ^ flip);
                // Losing the frame or reporting it as bad is fine here, so only events that claim
                // success are checked. A flip of 0x01 turns the end byte k into j, another valid
                // end, and the CRC has to catch that because it covers the end byte.
                for (const Seen& s : decode(bad)) {
                    if (s.event == E::Header) {
                        EXPECT_EQ(s.header.type, ZDATA) << i;
                        EXPECT_EQ(s.header.pos(), 0x01020304u) << i;
                    }
                    if (s.event == E::Data) {
                        EXPECT_TRUE(s.data == data) << i;
                    }
                }
            }
    }
}

TEST(ZmodemFrame, HostileInput) {
    Escaper esc;
    std::string hex_bad = "**\x18" "B0100000023be5Q\r\n";  // not a hex digit
    std::string crc_bad = "**\x18" "B0100000023be51\r\n";
    // One byte more than the max_len of 1024 that its case passes to decode.
    std::string long_sub = frame(false, false, std::string(1025, 'x'), {ZCRCW});
    std::string bad_escape = frame(false, false, "ab", {ZCRCW});
    // "ab", ZDLE, the end byte and a two-byte CRC make six bytes, so the pair lands just before
    // the data. Escaped CRC bytes would move it later, but still ahead of the end.
    bad_escape.insert(bad_escape.size() - 6, "\x18\x05");  // ZDLE and a byte no escape makes
    std::string unknown;
    // The CRC is right, so the decoder reports the header and leaves the unknown type to its
    // caller.
    put_hex_header(unknown, Header::at(42, 7));
    // CAN and ZDLE are the same byte, 0x18. Inside a subpacket the decoder therefore has to count
    // a run of them before calling it a bad escape, as the last case expects Cancel with no
    // BadData ahead of it.
    struct Case {
        const char* what;
        std::string wire;
        std::vector<E> events;
        int max_len;
    } cases[] = {
        {"bad hex digit", hex_bad, {E::BadHeader}, kMaxSubpacket},
        {"bad hex CRC", crc_bad, {E::BadHeader}, kMaxSubpacket},
        {"subpacket past the limit", long_sub, {E::Header, E::BadData}, 1024},
        {"bad escape", bad_escape, {E::Header, E::BadData}, kMaxSubpacket},
        {"unknown frame type", unknown, {E::Header}, kMaxSubpacket},
        {"five CANs", "ab\x18\x18\x18\x18\x18", {E::Cancel}, kMaxSubpacket},
        {"four CANs are not a cancel", "\x18\x18\x18\x18x", {}, kMaxSubpacket},
        {"five CANs inside a subpacket", frame(false, false, "ab", {}) + "ab\x18\x18\x18\x18\x18",
         {E::Header, E::Cancel}, kMaxSubpacket},
    };
    for (const Case& c : cases) {
        std::vector<E> got;
        for (const Seen& s : decode(c.wire, c.max_len)) got.push_back(s.event);
        EXPECT_EQ(got, c.events) << c.what;
    }
    EXPECT_EQ(decode(unknown)[0].header.type, 42);
}

// A frame fed across any split, even one that leaves ZDLE last in the
// first part, decodes the same (the decoder keeps its state between feeds).
TEST(ZmodemFrame, SplitAtEveryByte) {
    const std::string wire = frame(true, true, every_byte(), {ZCRCG, ZCRCE});
    const auto whole = decode(wire);
    // The cuts at 0 and at the full size feed one empty part, which must change nothing.
    for (size_t cut = 0; cut <= wire.size(); ++cut) {
        Decoder d;
        int datas = 0;
        auto feed = [&](const std::string& part) {
            for (char ch : part) {
                const E e = d.feed(static_cast<uint8_t>(ch));
                if (e == E::Header) d.expect_data();
                if (e == E::Data) ++datas;
                // ASSERT_NE returns only from the lambda, which is why the lambda has to return
                // void. The test itself goes on to the count below.
                ASSERT_NE(e, E::BadData) << cut;
            }
        };
        feed(wire.substr(0, cut));
        feed(wire.substr(cut));
        EXPECT_EQ(datas, 2) << cut;
    }
    EXPECT_EQ(whole.size(), 3u);
}

TEST(ZmodemFrame, CrcsAreTheUsualOnes) {
    const uint8_t check[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    EXPECT_EQ(crc16(check, 9), 0x31c3);                      // XMODEM
    // crc32_update returns the running value without the final inversion, so the caller applies ~
    // to get the finished CRC.
    EXPECT_EQ(~crc32_update(check, 9), 0xcbf43926u);         // IEEE
}
