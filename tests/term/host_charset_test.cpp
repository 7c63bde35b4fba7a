// The host's character set: UTF-8 decoded to CP437 cells (malformed input
// replaced, escape sequences untouched), Latin-1, and typed characters
// encoded for the host.
#include "term/host_charset.h"

#include <gtest/gtest.h>

#include "term/vt.h"
#include "term_fixture.h"

namespace {

using termtest::show;

// The cells a byte string decodes to, as a string: a decoded cell as its
// byte, a byte passed through as "<b>" would be ambiguous, so passed bytes
// are shown as is and cells are marked by the replacement or their value.
std::string decode(const std::string& bytes, HostCharset cs = HostCharset::Utf8) {
    Utf8Decoder d;
    std::string out;
    for (char c : bytes) {
        const Decoded r = host_decode(d, cs, static_cast<uint8_t>(c));
        for (int i = 0; i < r.count; ++i) out.push_back(static_cast<char>(r.unit[i].value));
    }
    if (d.inside()) out += "<cut>";
    return out;
}

const std::string R(1, static_cast<char>(kReplacementCell));

TEST(HostCharset, Utf8ToCells) {
    struct Case {
        std::string in, out;
    } cases[] = {
        {"h\xc3\xa9llo \xe2\x94\x80", "h\x82llo \xc4"},            // é and a box line
        {"\xe2\x95\x94\xe2\x96\x88\xce\xb1\xe2\x89\xa4", "\xc9\xdb\xe0\xf3"},  // ╔ █ α ≤
        {"\xc2\xb0\xc3\x9f", "\xf8\xe1"},                          // ° ß
        {"\xe4\xb8\xad", R},                                       // 中: no cell
        {"\xf0\x9f\x98\x80", R},                                   // an emoji: no cell
        {"\xe2\x98\xba", R},                                       // ☺ is a control's glyph
        {"\xc2\x9b", R},                                           // a C1 control: shown, not obeyed
        {"\xc0\xaf", R + R},                                       // overlong: bad lead, stray byte
        {"\xe0\x80\xaf", R + R + R},                               // overlong three-byte form
        {"\xf0\x80\x80\x80", R + R + R + R},                       // overlong four-byte form
        {"\xed\xa0\x80", R + R + R},                               // a surrogate
        {"\xf4\x90\x80\x80", R + R + R + R},                       // past U+10FFFF
        {"\xf5\xff\x80", R + R + R},                               // never a lead; a stray continuation
        {"\xc3" "A", R + "A"},                                     // cut by ASCII: kept
        {"\xe2\x94" "\x1b[1m", R + "\x1b[1m"},                     // cut by ESC: the sequence intact
        {"\xc3\xc3\xa9", R + "\x82"},                              // cut by a new lead
        {"\xe2\x94", "<cut>"},                                     // waits for the rest
    };
    for (const Case& c : cases) EXPECT_EQ(show(decode(c.in)), show(c.out)) << show(c.in);
}

TEST(HostCharset, OtherSets) {
    EXPECT_EQ(decode("\xe9\xb0" "a", HostCharset::Latin1), "\x82\xf8" "a");
    EXPECT_EQ(decode("\x85", HostCharset::Latin1), R);  // a C1 code
    EXPECT_EQ(decode("\xc3\xa9\xdb", HostCharset::Cp437), "\xc3\xa9\xdb");
}

TEST(HostCharset, DefaultFollowsTheEmulation) {
    const HostCharset want[] = {HostCharset::Cp437, HostCharset::Cp437, HostCharset::Utf8,
                                HostCharset::Utf8,  HostCharset::Utf8,  HostCharset::Cp437};
    for (int e = 0; e <= 5; ++e)
        EXPECT_EQ(host_charset_for(HostCharset::Auto, emulation_of(e)), want[e]) << e;
    EXPECT_EQ(host_charset_for(HostCharset::Utf8, Emulation::Ansi), HostCharset::Utf8);
    EXPECT_EQ(host_charset_for(HostCharset::Cp437, Emulation::Vt102), HostCharset::Cp437);
}

TEST(HostCharset, TypedCharactersInTheHostsSet) {
    struct Case {
        HostCharset cs;
        uint8_t key;
        std::string out;
    } cases[] = {
        {HostCharset::Utf8, 0x82, "\xc3\xa9"},       // é
        {HostCharset::Utf8, 0xC4, "\xe2\x94\x80"},   // ─
        {HostCharset::Utf8, 'a', "a"},
        {HostCharset::Latin1, 0x82, "\xe9"},
        {HostCharset::Latin1, 0xC4, "?"},            // no Latin-1 box lines
        {HostCharset::Cp437, 0x82, "\x82"},
    };
    for (const Case& c : cases) {
        uint8_t out[4];
        const int n = host_encode(c.cs, c.key, out);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(out), static_cast<size_t>(n)), c.out) << int(c.key);
    }
}

// The decoded cells through the VT102 printable path: the top bit the VT
// interpreter clears from received bytes stays on a decoded cell.
TEST(HostCharset, DecodedCellsDrawInVt102) {
    TermScreen screen{platform::screen()};
    termtest::fresh_screen(screen);
    termtest::Host host;
    VtInterp vt{screen, host.io};
    vt.reset(1, 1, VtSettings{}, "");
    Utf8Decoder d;
    for (char c : std::string("h\xc3\xa9llo \xe2\x94\x80")) {
        const Decoded r = d.feed(static_cast<uint8_t>(c));
        for (int i = 0; i < r.count; ++i)
            r.unit[i].cell ? vt.put_cell(r.unit[i].value) : vt.put(r.unit[i].value);
    }
    EXPECT_EQ(rig::row_text(1, 0, 8), "h\x82llo \xc4 ");
}

}  // namespace
