/*
 * Drives the escape sequence readers with scripted bytes and compares the events they report, how
 * they ended and how much input they took. A reader pulls bytes through a next callback, starting
 * just after the ESC, and calls a Recorder, which turns each event into a line of text. A dropped
 * sequence also ends as Done, so only an empty log tells it from a reported one. The SGR colour
 * test skips the readers and fills CsiParams by hand.
 */
#include "term/vt_parser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "term_fixture.h"

namespace {

// Records what the reader found as text lines.
struct Recorder final : VtEvents {
    // One entry per event, in the order of the calls, so comparing the whole list also catches
    // extra, missing or swapped events.
    std::vector<std::string> log;
    void control(uint8_t c) override { log.push_back("control " + std::to_string(c)); }
    void esc(uint8_t f) override { log.push_back(std::string("esc ") + char(f)); }
    void esc2(uint8_t i, uint8_t a) override {
        log.push_back(std::string("esc ") + char(i) + " " + char(a));
    }
    void csi(const CsiParams& p, uint8_t f) override {
        std::string s = "csi";
        if (p.private_flag) s += " ?";
        if (p.marker) s += std::string(" ") + char(p.marker);
        // A sub-parameter is joined by ":" and a parameter by a space, so 38:5:196 and 38;5;196
        // log differently though their values are equal.
        for (int i = 0; i < p.count; ++i) s += (p.is_sub(i) ? ":" : " ") + std::to_string(p.value[i]);
        if (p.intermediate) s += std::string(" ") + char(p.intermediate);
        log.push_back(s + " " + char(f));
    }
    void vt52(uint8_t f) override { log.push_back(std::string("vt52 ") + char(f)); }
    // The two bytes are logged as received, with no offset taken off: "Y8(" gives 56 and 40.
    void vt52_cup(uint8_t r, uint8_t c) override {
        log.push_back("vt52 Y " + std::to_string(r) + " " + std::to_string(c));
    }
};

const char* end_name(SeqEnd e) {
    switch (e) {
        case SeqEnd::Done: return "done";
        case SeqEnd::NewEsc: return "new";
        case SeqEnd::TimedOut: return "timeout";
    }
    return "?";
}

struct Case {
    bool vt52;
    std::string after_esc;  // bytes after the ESC; all must be taken
    std::vector<std::string> events;
    const char* end;
};

TEST(VtParser, Events) {
    // A control inside a sequence is reported at once and the sequence goes on, so "[5\r\n;3H"
    // logs both controls before csi 5 3 H. CAN and SUB end it with no event. Omitted parameters
    // read as 0, so "[H" carries a single 0. The literal with \x0e is split because a B right
    // after it would be read as another hex digit.
    const Case cases[] = {
        {false, "[H", {"csi 0 H"}, "done"},
        {false, "[12;34H", {"csi 12 34 H"}, "done"},
        {false, "[;5H", {"csi 0 5 H"}, "done"},
        {false, "[?1;7h", {"csi ? 1 7 h"}, "done"},
        {false, "[1;2;3;4;5m", {"csi 1 2 3 4 5 m"}, "done"},
        {false, "[1;2;3;4;5;6m", {}, "done"},        // sixth parameter: dropped
        {false, "[1234m", {}, "done"},               // fourth digit: dropped
        {false, "[001m", {"csi 1 m"}, "done"},
        {false, "[5\r\n;3H", {"control 13", "control 10", "csi 5 3 H"}, "done"},
        {false, "[5\x18", {}, "done"},              // CAN
        {false, "[5\x1a", {}, "done"},              // SUB
        {false, "[5;\x1b", {}, "new"},              // ESC inside CSI
        {false, "[!p", {}, "done"},                  // intermediate: not ours
        {false, "[>c", {}, "done"},
        {false, "[5\x7f;3H", {"csi 5 3 H"}, "done"},  // DEL ignored
        {false, "7", {"esc 7"}, "done"},
        {false, "\rc", {"control 13", "esc c"}, "done"},
        {false, "(0", {"esc ( 0"}, "done"},
        {false, ")\x0e" "B", {"control 14", "esc ) B"}, "done"},
        {false, "#8", {"esc # 8"}, "done"},
        {false, "*B", {"esc * B"}, "done"},         // G2: read with its argument
        {false, "(\x18", {}, "done"},
        {false, "\x1b", {}, "new"},
        {false, "[", {}, "timeout"},
        {false, "[12;", {}, "timeout"},
        {true, "A", {"vt52 A"}, "done"},
        {true, "Y8(", {"vt52 Y 56 40"}, "done"},
        {true, "Y\r8 ", {"control 13", "vt52 Y 56 32"}, "done"},
        {true, "\x07Z", {"control 7", "vt52 Z"}, "done"},
        {true, "\x18", {}, "done"},
        {true, "Y8", {}, "timeout"},
        {true, "\x1b", {}, "new"},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE((tc.vt52 ? "vt52 ESC " : "ESC ") + termtest::show(tc.after_esc));
        size_t at = 0;
        // Running out of bytes returns -1, which the reader takes as a time-out. The cast keeps
        // bytes from 0x80 up from turning negative and looking like one.
        auto next = [&]() -> int {
            return at < tc.after_esc.size() ? static_cast<uint8_t>(tc.after_esc[at++]) : -1;
        };
        Recorder rec;
        SeqEnd end = tc.vt52 ? vt52_read_escape(next, rec) : vt_read_escape(next, rec);
        EXPECT_EQ(rec.log, tc.events);
        EXPECT_STREQ(end_name(end), tc.end);
        // A time-out can only come once the bytes have run out, so the count matters for the other
        // ends: dropped sequences must be read to their final byte, and an ESC that starts a new
        // one is itself taken.
        if (end != SeqEnd::TimedOut) {
            EXPECT_EQ(at, tc.after_esc.size());
        }
    }
}

// Sub-parameters (":") in every emulation; xterm's wider limits, markers
// and intermediates.
TEST(VtParser, SubParametersAndXtermLimits) {
    struct XCase {
        bool xterm;
        std::string after_esc;
        std::vector<std::string> events;
    };
    // Sub-parameters do not use up the parameter limit: the 38:2 case holds eight values and
    // passes the DEC limits, while six plain parameters are dropped. An overlong number drops the
    // sequence under the DEC limits but is held at 65535 under xterm's.
    const XCase cases[] = {
        {false, "[38:5:196m", {"csi 38:5:196 m"}},
        {false, "[1;38:2::10:20:30;4m", {"csi 1 38:2:0:10:20:30 4 m"}},  // one parameter with its subs
        {false, "[38;5;196m", {"csi 38 5 196 m"}},
        {false, "[38:5:1960m", {}},            // a fourth digit: dropped as before
        {false, "[1;2;3;4;5;6m", {}},
        {true, "[1;2;3;4;5;6m", {"csi 1 2 3 4 5 6 m"}},
        {true, "[99999;1234567H", {"csi 65535 65535 H"}},  // long numbers read as the most
        {true, "[!p", {"csi 0 ! p"}},
        {true, "[>c", {"csi > 0 c"}},
        {true, "[?1049h", {"csi ? 1049 h"}},
        {true, "[1 q", {"csi 1   q"}},
        {true, "[! !p", {}},                 // a second intermediate: not a sequence we know
        {true, "[!5p", {}},                  // a parameter after the intermediate
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE((tc.xterm ? "xterm ESC " : "ESC ") + termtest::show(tc.after_esc));
        size_t at = 0;
        auto next = [&]() -> int {
            return at < tc.after_esc.size() ? static_cast<uint8_t>(tc.after_esc[at++]) : -1;
        };
        Recorder rec;
        EXPECT_EQ(vt_read_escape(next, rec, tc.xterm ? kXtermLimits : kDecLimits), SeqEnd::Done);
        EXPECT_EQ(rec.log, tc.events);
        EXPECT_EQ(at, tc.after_esc.size());
    }
}

// A list of a thousand sub-parameters is dropped at the bound, in either
// limits, and the reader is free again.
TEST(VtParser, AThousandSubParametersEndAtTheBound) {
    for (const CsiLimits& limits : {kDecLimits, kXtermLimits}) {
        std::string s = "[38";
        for (int i = 0; i < 1000; ++i) s += ":5";
        s += "m";
        size_t at = 0;
        auto next = [&]() -> int { return at < s.size() ? static_cast<uint8_t>(s[at++]) : -1; };
        Recorder rec;
        // Giving up at the bound still counts as Done. The bytes not yet read stay with the
        // caller.
        EXPECT_EQ(vt_read_escape(next, rec, limits), SeqEnd::Done);
        EXPECT_TRUE(rec.log.empty());
        EXPECT_LE(at, static_cast<size_t>(kVtMaxIgnored + 2));
    }
}

TEST(VtParser, ColoursOfSgr) {
    struct CCase {
        std::vector<int> values;
        // Bit i marks value[i] as a sub-parameter: 0b1100 makes values 2 and 3 belong to the 38 at
        // index 1.
        uint32_t sub;
        int at;
        SgrColour::Kind kind;
        int index, r, g, b, next;
    };
    // next is the index where SGR reading goes on. In 38;2;1;2;3;4 the colour is 1, 2, 3 and next
    // is 5, leaving the 4 as an attribute of its own. With colons, five subs mean that a colour
    // space comes before red, and four mean that there is none. A colour that is cut short or
    // unknown takes everything up to the end.
    const CCase cases[] = {
        {{38, 5, 196, 1}, 0, 0, SgrColour::Indexed, 196, 0, 0, 0, 3},
        {{38, 2, 1, 2, 3, 4}, 0, 0, SgrColour::Direct, 0, 1, 2, 3, 5},
        {{38, 5, 300}, 0, 0, SgrColour::Indexed, 255, 0, 0, 0, 3},        // past 255: 255
        {{48, 2, 999, 0, 256}, 0, 0, SgrColour::Direct, 0, 255, 0, 255, 5},
        {{38, 5}, 0, 0, SgrColour::None, 0, 0, 0, 0, 2},                 // cut short: the rest is its
        {{38, 7, 1, 4}, 0, 0, SgrColour::None, 0, 0, 0, 0, 4},          // unknown form
        {{1, 38, 5, 9, 4}, 0b1100, 1, SgrColour::Indexed, 9, 0, 0, 0, 4},  // 38:5:9
        {{38, 2, 0, 7, 8, 9}, 0b111110, 0, SgrColour::Direct, 0, 7, 8, 9, 6},  // with a colour space
        {{38, 2, 7, 8, 9}, 0b11110, 0, SgrColour::Direct, 0, 7, 8, 9, 5},
        {{38, 5}, 0b10, 0, SgrColour::None, 0, 0, 0, 0, 2},
    };
    for (const auto& tc : cases) {
        CsiParams p;
        p.count = static_cast<int>(tc.values.size());
        for (int i = 0; i < p.count; ++i) p.value[i] = tc.values[i];
        p.sub = tc.sub;
        // Starts at a value no case expects, so a call that leaves it unset fails.
        int next = -1;
        const SgrColour c = sgr_colour_at(p, tc.at, &next);
        SCOPED_TRACE(tc.values.size());
        EXPECT_EQ(c.kind, tc.kind);
        EXPECT_EQ(next, tc.next);
        // Packs red, green and blue into one number, so 1, 2, 3 becomes 66051. For None the
        // expected value is 0, so its components must come back as zero too.
        const int want = tc.kind == SgrColour::Indexed ? tc.index : tc.r * 65536 + tc.g * 256 + tc.b;
        const int got = c.kind == SgrColour::Indexed ? c.index : c.r * 65536 + c.g * 256 + c.b;
        EXPECT_EQ(got, want);
    }
}

TEST(VtParser, EndlessParametersEndAtTheBound) {
    int taken = 0;
    // Never times out and never sends a final byte, so only the reader's own bound can end the
    // call; without one the test would hang.
    auto next = [&]() -> int {
        return taken++ == 0 ? '[' : '1';
    };
    Recorder rec;
    EXPECT_EQ(vt_read_escape(next, rec), SeqEnd::Done);
    EXPECT_LE(taken, kVtMaxIgnored + 2);
    EXPECT_TRUE(rec.log.empty());
}

}  // namespace
