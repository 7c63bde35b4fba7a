/*
 * Turns terminal byte sequences into key, mouse, paste and Scroll Lock events and compares them
 * with expected ones, written as short strings. Most tests go through decode_all, which gives one
 * input to a fresh decoder, flushes it and joins the descriptions of what came out; others call
 * the one-shot decoders or feed a stream in pieces. The flag that ends each decode call decides
 * much: false lets an unfinished sequence wait for more bytes, true forces a result from what is
 * there. The table of cases serves twice, entry by entry and strung together into a stream that is
 * cut at every byte. The last test leaves the decoder for a headless console's queue of keys and
 * pastes.
 */
#include "platform/keydecode.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/cp437.h"
#include "platform/keys.h"
#include "rig/printable.h"

namespace {

using platform::DecodedInput;
using platform::InputEvent;

// "ch:scan", "+alt" when Alt came with it; "alttap", "scroll", "press x,y",
// "release x,y", "move x,y", "ignore".
std::string describe(const DecodedInput& d) {
    // These two actions return before the event is looked at, so its fields never reach the
    // string. Paste has no word here: decode_pastes handles it before it calls describe.
    if (d.action == DecodedInput::ToggleScrollLock) return "scroll";
    if (d.action == DecodedInput::Ignore) return "ignore";
    const InputEvent& e = d.event;
    // Positions count from 0 while the mouse reports count from 1: "\x1b[<0;5;3M" is described as
    // "press 4,2".
    auto at = [&] { return std::to_string(e.x) + "," + std::to_string(e.y); };
    switch (e.kind) {
        case InputEvent::AltTap: return "alttap";
        case InputEvent::MousePress: return "press " + at();
        case InputEvent::MouseRelease: return "release " + at();
        case InputEvent::MouseMove: return "move " + at();
        case InputEvent::KeyPress: break;
    }
    // The character is printed as a number, so 'A' is "65:30" and a key without a character, such
    // as Up, is "0:72". Alt is written before Shift; an expectation with both has to keep that
    // order.
    return std::to_string(e.key.ch) + ":" + std::to_string(e.key.scan) + (e.with_alt ? "+alt" : "") +
           (e.with_shift ? "+shift" : "");
}

std::string join(const std::vector<DecodedInput>& ds) {
    std::string s;
    for (const auto& d : ds) s += (s.empty() ? "" : " ") + describe(d);
    return s;
}

// Decodes a whole input, the wait for more being over at the end.
std::string decode_all(const std::string& bytes, platform::DecodeOptions opt = {}) {
    // A new decoder for each call, so bytes left over from one input cannot leak into the next.
    platform::InputDecoder dec(opt);
    std::vector<DecodedInput> out;
    dec.feed(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    // With true a lone ESC comes out as "27:1"; with false it would stay in the decoder as the
    // possible start of a sequence.
    dec.decode(out, true);
    return join(out);
}

struct Case {
    // Becomes a std::string by its terminating NUL, so an input with a zero byte in it cannot be
    // written here.
    const char* bytes;
    const char* expect;
};

// Some literals are split, as in "\x1b" "f", because a hex escape takes every hex digit that
// follows and would swallow the letter. An entry added here also joins the stream of
// SplitAtEveryByte, so one whose end is open to more bytes must be excluded there by ends_open.
const Case kCases[] = {
    // Plain keys and controls.
    {"\x1b", "27:1"},
    {"\r", "13:28"},
    {"\x7f", "8:14"},
    {"\x08", "8:14"},
    {"\t", "9:15"},
    {"\x1b[Z", "0:15+shift"},
    {"a", "97:30"},
    {"A", "65:30"},
    {"1", "49:2"},
    {" ", "32:57"},
    {"[", "91:26"},
    {"\x01", "1:30"},
    {"\x03", "3:46"},
    {"\x1a", "26:44"},
    {"\n", "10:36"},
    // Function keys: xterm, VT220/rxvt, Linux console, old xterm modifiers.
    {"\x1bOP\x1bOQ\x1bOR\x1bOS", "0:59 0:60 0:61 0:62"},
    {"\x1b[11~\x1b[12~\x1b[13~\x1b[14~\x1b[15~", "0:59 0:60 0:61 0:62 0:63"},
    {"\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~", "0:64 0:65 0:66 0:67 0:68"},
    {"\x1b[[A\x1b[[E", "0:59 0:63"},
    {"\x1b[1;2P\x1b[1;5P\x1b[1;3P", "0:84+shift 0:94 0:104+alt"},
    {"\x1b[21;2~\x1b[21;5~\x1b[21;3~", "0:93+shift 0:103 0:113+alt"},
    {"\x1b[15;2~\x1b[25~\x1b[34~", "0:88+shift 0:86+shift 0:93+shift"},
    {"\x1bO2P\x1bO5Q", "0:84+shift 0:95"},
    {"\x1b\x1bOP", "0:104+alt"},
    {"\x1b[23~\x1b[23;2~", "0:133 0:135+shift"},
    // F12 is the lone-Alt gesture; Alt-F12 toggles Scroll Lock.
    {"\x1b[24~", "alttap"},
    {"\x1b[24;3~", "scroll"},
    {"\x1b\x1b[24~", "scroll"},
    {"\x1b[24;2~\x1b[24;5~", "0:136+shift 0:138"},
    // Cursor and editing keys.
    {"\x1b[A\x1b[B\x1b[C\x1b[D", "0:72 0:80 0:77 0:75"},
    {"\x1bOA\x1bOB\x1bOC\x1bOD", "0:72 0:80 0:77 0:75"},
    {"\x1b[H\x1b[F\x1bOH\x1bOF\x1b[1~\x1b[4~\x1b[7~\x1b[8~", "0:71 0:79 0:71 0:79 0:71 0:79 0:71 0:79"},
    {"\x1b[5~\x1b[6~\x1b[2~\x1b[3~", "0:73 0:81 0:82 0:83"},
    {"\x1b[E\x1b[G\x1bOE", "0:76 0:76 0:76"},
    {"\x1b[1;2A\x1b[a", "0:72+shift 0:72+shift"},
    {"\x1b[1;5D\x1b[1;5C\x1b[1;5A\x1b[1;5B", "0:115 0:116 0:141 0:145"},
    {"\x1b[1;5H\x1b[1;5F\x1b[5;5~\x1b[6;5~", "0:119 0:117 0:132 0:118"},
    {"\x1b[2;5~\x1b[3;5~", "0:146 0:147"},
    {"\x1bOd\x1bOc\x1b[5^\x1b[3$", "0:115 0:116 0:132 0:83+shift"},
    {"\x1b[1;3A\x1b\x1b[A\x1b[3;3~", "0:152+alt 0:152+alt 0:163+alt"},
    {"\x1b[5D", "0:115"},
    // Alt as ESC prefix and as 8-bit meta.
    {"\x1b" "f\x1b" "F\x1bx", "0:33+alt 0:33+alt 0:45+alt"},
    {"\x1b" "1\x1b" "9\x1b" "0\x1b-\x1b=", "0:120+alt 0:128+alt 0:129+alt 0:130+alt 0:131+alt"},
    {"\x1b!", "0:120+alt"},
    {"\x1b\r\x1b\x7f\x1b\t\x1b\x06", "0:28+alt 0:14+alt 0:165+alt 0:33+alt"},
    {"\x1b;\x1b,\x1b/", "0:39+alt 0:51+alt 0:53+alt"},
    {"\xe6", "0:33+alt"},
    {"\xc1", "0:30+alt"},
    {"\xe6x", "0:33+alt 120:45"},
    {"\x1b\x1b", "27:1 27:1"},
    // Keypad in application mode.
    {"\x1bOp\x1bOq\x1bOw\x1bOy", "48:82 49:79 55:71 57:73"},
    {"\x1bOm\x1bOl\x1bOn\x1bOM", "45:74 44:126 46:83 13:224"},
    {"\x1bOk\x1bOj\x1bOo", "43:78 42:55 47:224"},
    // kitty / fixterms and modifyOtherKeys forms.
    {"\x1b[97;3u\x1b[27;5;97~\x1b[13;5u", "0:30+alt 1:30 10:28"},
    {"\x1b[13;2u\x1b[27;2;13~", "13:28+shift 13:28+shift"},  // Shift+Enter
    // UTF-8 characters become CP437; those the PC lacks are ignored.
    {"\xc3\xa9", "130:0"},
    {"\xe2\x95\x94", "201:0"},
    {"\xe2\x82\xac", "ignore"},
    {"\x1b\xc3\xa9", "130:0+alt"},
    // Mouse.
    {"\x1b[<0;5;3M\x1b[<32;6;3M\x1b[<0;6;3m", "press 4,2 move 5,2 release 5,2"},
    {"\x1b[<64;1;1M\x1b[<2;7;8M", "ignore move 6,7"},
    {"\x1b[<0;300;200M", "press 299,199"},
    {"\x1b[M !!\x1b[M#\"!", "press 0,0 release 1,0"},
    // Ignored reports and unknown sequences.
    {"\x1b[I\x1b[O\x1b[200~\x1b[201~\x1b[?1;2c\x1b[99~\x1b[5n", "ignore ignore ignore ignore ignore ignore ignore"},
    // Cut-off sequences lose no key.
    {"\x1b[", "0:26+alt"},
    {"\x1bO", "0:24+alt"},
    {"\x1b[1;5\x03", "0:26+alt 49:2 59:39 53:6 3:46"},
    {"\x1b[\x1b[A", "0:26+alt 0:72"},
    {"ab\x1b[Ac", "97:30 98:48 0:72 99:46"},
};

TEST(KeyDecode, Table) {
    for (const Case& c : kCases) {
        EXPECT_EQ(decode_all(c.bytes), c.expect) << "input " << rig::printable(c.bytes);
    }
}

// The two bytes are one character (130:0) in the table. Without UTF-8 each stands for Alt with its
// low seven bits: 0xC3 is Alt-C, scan 46, and 0xA9 is Alt-), which shares the 0 key and gives 129.
TEST(KeyDecode, WithoutUtf8EveryHighByteIsMeta) {
    platform::DecodeOptions opt;
    opt.utf8 = false;
    EXPECT_EQ(decode_all("\xc3\xa9", opt), "0:46+alt 0:129+alt");
}

TEST(KeyDecode, UnfinishedSequencesWaitForMore) {
    // Each is cut inside a different form: a bare ESC, CSI with and without parameters, SS3, the
    // doubled ESC of Alt, both mouse reports, UTF-8 characters of two and three bytes, and the
    // Linux console's function keys.
    const char* prefixes[] = {"\x1b", "\x1b[", "\x1b[1;5", "\x1bO", "\x1b\x1b", "\x1b\x1b[",
                              "\x1b[<0;5", "\x1b[M !", "\xc3", "\xe2\x95", "\x1b[["};
    for (const char* p : prefixes) {
        std::string s = p;
        DecodedInput d;
        EXPECT_EQ(platform::decode_input(reinterpret_cast<const uint8_t*>(s.data()), s.size(), false, d),
                  platform::DecodeStatus::NeedMore)
            << rig::printable(s);
        // The same bytes with the wait over must yield something, or they would stay in a buffer
        // for good. Only the status is checked here; what some of them decode to is in the table.
        EXPECT_EQ(platform::decode_input(reinterpret_cast<const uint8_t*>(s.data()), s.size(), true, d),
                  platform::DecodeStatus::Accepted)
            << rig::printable(s);
    }
}

// Input of another family is Rejected even though the final flag is true, which keeps "not mine"
// distinct from "not finished".
TEST(KeyDecode, FamiliesRejectOthers) {
    auto bytes = [](const char* s) { return reinterpret_cast<const uint8_t*>(s); };
    DecodedInput d;
    EXPECT_EQ(platform::decode_csi(bytes("\x1bOA"), 3, true, d), platform::DecodeStatus::Rejected);
    EXPECT_EQ(platform::decode_ss3(bytes("\x1b[A"), 3, true, d), platform::DecodeStatus::Rejected);
    EXPECT_EQ(platform::decode_mouse(bytes("\x1b[A"), 3, true, d), platform::DecodeStatus::Rejected);
    EXPECT_EQ(platform::decode_utf8(bytes("a"), 1, true, d), platform::DecodeStatus::Rejected);
    // An overlong form of U+0000, which UTF-8 forbids; the next one encodes the surrogate U+D800,
    // forbidden too.
    EXPECT_EQ(platform::decode_utf8(bytes("\xc0\x80"), 2, true, d), platform::DecodeStatus::Rejected);
    EXPECT_EQ(platform::decode_utf8(bytes("\xed\xa0\x80"), 3, true, d), platform::DecodeStatus::Rejected);
}

// What xterm sends for the named keys with each modifier, decoded back to
// the BIOS codes.
TEST(KeyDecode, RoundTripNamedKeys) {
    struct Named {
        const char* name;
        const char* plain;  // unmodified form
        const char* modified;  // printf form with the modifier parameter
        uint8_t codes[4];  // plain, Shift, Ctrl, Alt
    };
    // F12 is not listed since its plain form is the lone-Alt gesture and gives no key code.
    const Named keys[] = {
        {"Up", "\x1b[A", "\x1b[1;%dA", {72, 72, 141, 152}},
        {"Down", "\x1b[B", "\x1b[1;%dB", {80, 80, 145, 160}},
        {"Left", "\x1b[D", "\x1b[1;%dD", {75, 75, 115, 155}},
        {"Right", "\x1b[C", "\x1b[1;%dC", {77, 77, 116, 157}},
        {"Home", "\x1b[H", "\x1b[1;%dH", {71, 71, 119, 151}},
        {"End", "\x1b[F", "\x1b[1;%dF", {79, 79, 117, 159}},
        {"PgUp", "\x1b[5~", "\x1b[5;%d~", {73, 73, 132, 153}},
        {"PgDn", "\x1b[6~", "\x1b[6;%d~", {81, 81, 118, 161}},
        {"Ins", "\x1b[2~", "\x1b[2;%d~", {82, 82, 146, 162}},
        {"Del", "\x1b[3~", "\x1b[3;%d~", {83, 83, 147, 163}},
        {"F1", "\x1bOP", "\x1b[1;%dP", {59, 84, 94, 104}},
        {"F2", "\x1bOQ", "\x1b[1;%dQ", {60, 85, 95, 105}},
        {"F3", "\x1bOR", "\x1b[1;%dR", {61, 86, 96, 106}},
        {"F4", "\x1bOS", "\x1b[1;%dS", {62, 87, 97, 107}},
        {"F5", "\x1b[15~", "\x1b[15;%d~", {63, 88, 98, 108}},
        {"F6", "\x1b[17~", "\x1b[17;%d~", {64, 89, 99, 109}},
        {"F7", "\x1b[18~", "\x1b[18;%d~", {65, 90, 100, 110}},
        {"F8", "\x1b[19~", "\x1b[19;%d~", {66, 91, 101, 111}},
        {"F9", "\x1b[20~", "\x1b[20;%d~", {67, 92, 102, 112}},
        {"F10", "\x1b[21~", "\x1b[21;%d~", {68, 93, 103, 113}},
        {"F11", "\x1b[23~", "\x1b[23;%d~", {133, 135, 137, 139}},
    };
    // Indexed like Named::codes. The xterm parameter is 1 plus a sum of Shift 1, Alt 2 and Ctrl 4,
    // hence 2, 5 and 3; entry 0 is not used, as the plain form takes no parameter.
    const int mod_param[4] = {0, 2, 5, 3};
    for (const Named& k : keys) {
        for (int m = 0; m < 4; ++m) {
            char buf[32];
            if (m == 0) std::snprintf(buf, sizeof buf, "%s", k.plain);
            else std::snprintf(buf, sizeof buf, k.modified, mod_param[m]);
            // Ctrl has no suffix and shows in the code alone: for Up, m = 2 sends "\x1b[1;5A" and
            // wants "0:141", while m = 3 sends "\x1b[1;3A" and wants "0:152+alt".
            std::string want = "0:" + std::to_string(k.codes[m]) + (m == 3 ? "+alt" : m == 1 ? "+shift" : "");
            EXPECT_EQ(decode_all(buf), want) << k.name << " modifier " << m << " " << rig::printable(buf);
            if (m == 3) {
                // The same key with Alt as an ESC prefix.
                EXPECT_EQ(decode_all(std::string("\x1b") + k.plain), want) << k.name;
            }
        }
    }
}

// Every printable ASCII character, plain and with Alt as prefix and meta.
TEST(KeyDecode, RoundTripCharacters) {
    // The meta form needs UTF-8 off, otherwise a byte such as 0xC3 would be taken as the start of
    // a longer character.
    platform::DecodeOptions no_utf8;
    no_utf8.utf8 = false;
    // Stops before 0x7F, which decodes as Backspace (8:14) and not as a character of its own.
    for (int c = 0x20; c < 0x7f; ++c) {
        std::string s(1, static_cast<char>(c));
        auto u = static_cast<uint8_t>(c);
        EXPECT_EQ(decode_all(s), std::to_string(c) + ":" + std::to_string(platform::scan_of_char(u)));
        // '[' and 'O' work here too although ESC with them also opens a sequence: decode_all ends
        // the wait, so they come out as Alt keys, 0:26 and 0:24.
        std::string alt = decode_all("\x1b" + s);
        EXPECT_NE(alt.find("+alt"), std::string::npos) << s;
        // Setting the top bit must equal the ESC prefix: 'f' is 0x66, its meta byte 0xE6, and both
        // give "0:33+alt".
        EXPECT_EQ(decode_all(std::string(1, static_cast<char>(c | 0x80)), no_utf8), alt) << s;
        if (std::isalpha(c)) {
            EXPECT_EQ(alt, "0:" + std::to_string(platform::alt_letter_scan(static_cast<char>(c))) + "+alt");
        }
    }
}

// Every character of the PC set above 127, sent as UTF-8, comes back as itself.
TEST(KeyDecode, RoundTripCp437ThroughUtf8) {
    for (int c = 128; c < 256; ++c) {
        char32_t u = platform::cp437_to_unicode(static_cast<uint8_t>(c));
        std::string s;
        // Two or three bytes are enough, since this half of CP437 has no ASCII and nothing above
        // U+FFFF. Code 130 is U+00E9 and becomes C3 A9; code 201 is U+2554 and becomes E2 95 94.
        if (u < 0x800) {
            s += static_cast<char>(0xC0 | (u >> 6));
            s += static_cast<char>(0x80 | (u & 0x3F));
        } else {
            s += static_cast<char>(0xE0 | (u >> 12));
            s += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
            s += static_cast<char>(0x80 | (u & 0x3F));
        }
        EXPECT_EQ(decode_all(s), std::to_string(c) + ":0") << "code " << c;
    }
}

// A stream of self-delimiting sequences gives the same events however the
// terminal's writes cut it.
TEST(KeyDecode, SplitAtEveryByte) {
    std::string stream;
    for (const Case& c : kCases) {
        std::string b = c.bytes;
        // These entries mean something else once bytes follow: "\x1b[" would take the start of the
        // next entry as its own. The cast matters where char is signed, as a high byte would then
        // be negative and never reach 0x80.
        bool ends_open = b == "\x1b" || b == "\x1b[" || b == "\x1bO" || b == "\x1b\x1b" ||
                         b.find("\x1b[1;5\x03") != std::string::npos || b == "\x1b[\x1b[A" ||
                         static_cast<unsigned char>(b[0]) >= 0x80;
        if (!ends_open) stream += b;
    }
    // The reference comes from the same decoder, so this test proves only that cuts change
    // nothing; that the events are right is the table's job.
    std::string whole = decode_all(stream);
    for (size_t cut = 1; cut < stream.size(); ++cut) {
        platform::InputDecoder dec;
        std::vector<DecodedInput> out;
        auto p = reinterpret_cast<const uint8_t*>(stream.data());
        dec.feed(p, cut);
        // A sequence broken by the cut has to stay in the decoder, not come out as separate keys,
        // until the rest is fed.
        dec.decode(out, false);
        dec.feed(p + cut, stream.size() - cut);
        dec.decode(out, false);
        dec.decode(out, true);
        // Stops at the first bad cut, as one mistake would likely fail at many others.
        ASSERT_EQ(join(out), whole) << "cut at " << cut;
    }
    platform::InputDecoder dec;
    std::vector<DecodedInput> out;
    for (unsigned char b : stream) {
        dec.feed(&b, 1);
        dec.decode(out, false);
    }
    // No flushing call was made here: the stream's last entry ends in a plain 'c', so nothing may
    // be left waiting.
    EXPECT_FALSE(dec.pending());
    EXPECT_EQ(join(out), whole);
}

TEST(KeyDecode, OverlongSequenceIsDropped) {
    // A CSI with 200 parameter digits and no final byte, so only a length limit can end it.
    std::string s = "\x1b[" + std::string(200, '1');
    std::string got = decode_all(s);
    // Nothing is waited for beyond the limit and nothing hangs.
    platform::InputDecoder dec;
    std::vector<DecodedInput> out;
    dec.feed(reinterpret_cast<const uint8_t*>(s.data()), s.size());
    dec.decode(out, false);
    EXPECT_FALSE(dec.pending());
    // Only the first event is pinned down; what the remaining digits turn into is left open.
    EXPECT_EQ(got.substr(0, 6), "ignore");
}

// The scan code tells the keypad from the main keys, and a key that is not on the keypad gives 0:
// '5' with scan 6 and Enter with scan 28 do, while keypad Enter, scan 224, maps to AltEquals.
TEST(KeyDecode, KeypadPairsMapToTheVtKeypad) {
    using platform::Key;
    EXPECT_EQ(platform::keypad_vt_scan(platform::keypad_digit(0)), platform::scan::Alt0);
    EXPECT_EQ(platform::keypad_vt_scan(platform::keypad_digit(5)), 124);
    EXPECT_EQ(platform::keypad_vt_scan(Key{'5', 6}), 0);  // the top-row 5
    EXPECT_EQ(platform::keypad_vt_scan(Key{'-', 74}), platform::scan::AltMinus);
    EXPECT_EQ(platform::keypad_vt_scan(Key{',', 126}), platform::alt_letter_scan('a'));
    EXPECT_EQ(platform::keypad_vt_scan(Key{'.', 83}), platform::alt_letter_scan('x'));
    EXPECT_EQ(platform::keypad_vt_scan(Key{13, 224}), platform::scan::AltEquals);
    EXPECT_EQ(platform::keypad_vt_scan(Key{13, 28}), 0);
}

}  // namespace

namespace {

// What a stream decodes to, a paste shown as paste(its text).
std::string decode_pastes(platform::InputDecoder& dec, const std::string& bytes) {
    // The decoder belongs to the caller, so a paste or sequence begun in one call can be finished
    // by the next.
    std::vector<DecodedInput> out;
    dec.feed(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    dec.decode(out, false);
    std::string s;
    for (const auto& d : out) {
        // Ignored results add no word, so the string holds only keys, mouse events and pastes.
        if (d.action == DecodedInput::Ignore) continue;
        s += (s.empty() ? "" : " ") +
             (d.action == DecodedInput::Paste ? "paste(" + d.text + ")" : describe(d));
    }
    return s;
}

}  // namespace

// Bracketed paste: everything between the markers is one paste (escapes
// and controls in it are text, not keys), however the stream is cut; the
// keys around it stay keys.
TEST(KeyDecode, BracketedPasteIsOnePasteHoweverItArrives) {
    const std::string stream = "a\x1b[200~ls -l\r\x1b[Aecho \xc3\xa9\x1b[201~b";
    const std::string want = "97:30 paste(ls -l\r\x1b[Aecho \xc3\xa9) 98:48";
    platform::InputDecoder whole;
    EXPECT_EQ(decode_pastes(whole, stream), want);
    for (size_t cut = 1; cut < stream.size(); ++cut) {
        platform::InputDecoder dec;
        std::string got = decode_pastes(dec, stream.substr(0, cut));
        const std::string rest = decode_pastes(dec, stream.substr(cut));
        // A blank goes in only when both halves gave events; a cut inside the paste gives "97:30"
        // first, then the whole paste and "98:48" from the second call.
        got += (got.empty() || rest.empty() ? "" : " ") + rest;
        ASSERT_EQ(got, want) << "cut at " << cut;
        EXPECT_FALSE(dec.in_paste());
    }
    // Inside a paste nothing is waited for as an unfinished key.
    platform::InputDecoder open;
    // Ends inside a possible end marker. The paste is still open, yet pending() must stay false,
    // since it speaks of unfinished keys only.
    decode_pastes(open, "\x1b[200~abc\x1b[20");
    EXPECT_TRUE(open.in_paste());
    EXPECT_FALSE(open.pending());
}

TEST(KeyDecode, PasteKeysGiveTheirTextsInOrder) {
    auto con = platform::make_headless_console();
    con->push_paste("one");
    con->push_key({'x', 45});
    con->push_paste("two");
    // A paste takes its place in the key queue as a key with character 0 and scan Paste; its text
    // is fetched separately. The extra parentheses keep the macro from splitting the braces at the
    // comma.
    EXPECT_EQ(con->read_key(), (platform::Key{0, platform::scan::Paste}));
    EXPECT_EQ(con->take_paste(), "one");
    // Each text is handed over once; a second call before the next Paste key gives an empty
    // string, not "two", which is still queued behind 'x'.
    EXPECT_EQ(con->take_paste(), "");
    EXPECT_EQ(con->read_key(), (platform::Key{'x', 45}));
    EXPECT_EQ(con->read_key(), (platform::Key{0, platform::scan::Paste}));
    EXPECT_EQ(con->take_paste(), "two");
}
