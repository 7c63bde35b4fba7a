/*
 * Runs the escape readers on scripted bytes and compares what they report with expected text. A
 * reader is called after the ESC has been taken, pulls further bytes through a next function and
 * hands its findings to a VtEvents object, here one that logs them. Its return value says
 * separately how the sequence ended, so a dropped sequence gives "done" with no event. Nothing is
 * drawn, so the tests cover syntax alone.
 */
#include "term/vt_parser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "term_fixture.h"

namespace {

// Records what the reader found as text lines.
struct Recorder final : VtEvents {
    std::vector<std::string> log;
    void control(uint8_t c) override { log.push_back("control " + std::to_string(c)); }
    void esc(uint8_t f) override { log.push_back(std::string("esc ") + char(f)); }
    void esc2(uint8_t i, uint8_t a) override {
        log.push_back(std::string("esc ") + char(i) + " " + char(a));
    }
    // The final byte comes last in the line. Values are logged as numbers, so an omitted parameter
    // shows as 0, and [H gives "csi 0 H".
    void csi(const CsiParams& p, uint8_t f) override {
        std::string s = "csi";
        if (p.private_flag) s += " ?";
        for (int i = 0; i < p.count; ++i) s += " " + std::to_string(p.value[i]);
        log.push_back(s + " " + char(f));
    }
    void vt52(uint8_t f) override { log.push_back(std::string("vt52 ") + char(f)); }
    // The two bytes are logged as they came, with no 32 taken off: Y8( gives 56 and 40, and
    // turning them into a position is left to the receiver.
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
    // Reached just for a value outside the enumerators; without it such a value would run off the
    // end of the function.
    return "?";
}

struct Case {
    bool vt52;
    std::string after_esc;  // bytes after the ESC; all must be taken
    std::vector<std::string> events;
    const char* end;
};

// Controls inside a sequence are reported at once, ahead of the sequence they interrupt: [5 CR LF
// ;3H gives 13 and 10 first, then csi 5 3 H. CAN and SUB drop the sequence, while an ESC ends it
// as "new", already taken, so the caller has to start the next one.
TEST(VtParser, Events) {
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
        // Running out of bytes gives -1, which the reader takes as a time-out. The cast keeps a
        // byte of 0xFF from looking like that -1 where char is signed.
        auto next = [&]() -> int {
            return at < tc.after_esc.size() ? static_cast<uint8_t>(tc.after_esc[at++]) : -1;
        };
        Recorder rec;
        SeqEnd end = tc.vt52 ? vt52_read_escape(next, rec) : vt_read_escape(next, rec);
        EXPECT_EQ(rec.log, tc.events);
        EXPECT_STREQ(end_name(end), tc.end);
        if (end != SeqEnd::TimedOut) {
            // Catches a reader that stops early. One that reads too far gets -1 instead and shows
            // up as "timeout".
            EXPECT_EQ(at, tc.after_esc.size());
        }
    }
}

TEST(VtParser, EndlessParametersEndAtTheBound) {
    int taken = 0;
    // This source never gives -1, so just the reader's own bound can end the loop.
    auto next = [&]() -> int {
        return taken++ == 0 ? '[' : '1';
    };
    Recorder rec;
    EXPECT_EQ(vt_read_escape(next, rec), SeqEnd::Done);
    // The slack of 2 leaves room for the opening [ and the byte on which the reader gives up.
    EXPECT_LE(taken, kVtMaxIgnored + 2);
    EXPECT_TRUE(rec.log.empty());
}

}  // namespace
