// A paste from the terminal goes to the line paced (COMn.char_delay,
// line_delay, echo_wait) while typed keys go at once; its line ends are
// what Enter sends (COMn.enter); received line ends are shown as CR LF
// when COMn.rx_lf and COMn.rx_cr say so. On the in-memory line, virtual
// time: each byte's time is exact.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/paste.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/idle.h"
#include "rig/program.h"
#include "settings/conf.h"
#include "settings/emulation.h"
#include "settings/setup.h"
#include "term/vt.h"

namespace {

using rig::Program;

void set(ConfKey k, const char* v) { ASSERT_EQ(conf().set(k, 1, v), ""); }

// Pastes text and runs the main loop, idling as it does, until it is out.
void paste(Program& p, const std::string& text) {
    platform::console().push_paste(text);
    p.run();
    while (paste_active()) {
        platform::idle_until(paste_pass());
        p.run();
    }
}

// The times the far end got each byte, relative to the first.
struct Times {
    std::vector<uint64_t> at;
    void watch(Program& p) {
        p.far().on_byte([this](uint8_t) { at.push_back(platform::millis()); });
    }
    std::vector<uint64_t> gaps() const {
        std::vector<uint64_t> g;
        for (size_t i = 1; i < at.size(); ++i) g.push_back(at[i] - at[i - 1]);
        return g;
    }
};

}  // namespace

TEST(Paste, LineEndsBecomeWhatEnterSends) {
    const struct {
        const char* enter;
        std::string want;
    } kCases[] = {{"cr", "a\rb\rc\rd"}, {"lf", "a\nb\nc\nd"}, {"crlf", "a\r\nb\r\nc\r\nd"}};
    for (const auto& c : kCases) {
        Program p;
        set(ConfKey::ComEnter, c.enter);
        paste(p, "a\r\nb\nc\rd");
        EXPECT_EQ(p.sent(), c.want) << c.enter;
    }
}

TEST(Paste, UnpacedItGoesAtOnceAndPacedByCharacterAndLine) {
    const struct {
        const char* chars;
        const char* lines;
        std::vector<uint64_t> gaps;
    } kCases[] = {
        {"0", "0", {0, 0, 0, 0, 0}},
        {"30", "0", {30, 30, 30, 30, 30}},
        {"0", "400", {0, 0, 400, 0, 0}},  // each line in one write
        {"30", "400", {30, 30, 400, 30, 30}},
    };
    for (const auto& c : kCases) {
        Program p;
        set(ConfKey::ComCharDelay, c.chars);
        set(ConfKey::ComLineDelay, c.lines);
        Times t;
        t.watch(p);
        paste(p, "ab\rcd\r");
        EXPECT_EQ(p.sent(), "ab\rcd\r");
        EXPECT_EQ(t.gaps(), c.gaps) << c.chars << " " << c.lines;
    }
}

// Each line waits for its echo: the next goes when the far end has sent as
// many bytes back, or when echo_wait has passed.
TEST(Paste, EachLineWaitsForItsEchoOrTheTimeOut) {
    for (const bool echoes : {true, false}) {
        Program p;
        set(ConfKey::ComEchoWait, "2000");
        std::vector<uint64_t> at;
        serial::MemoryFar& far = p.far();
        far.on_byte([&at, &far, echoes](uint8_t b) {
            at.push_back(platform::millis());
            if (echoes) far.after(100, [&far, b] { far.send(std::string(1, static_cast<char>(b))); });
        });
        paste(p, "ab\rcd\r");
        EXPECT_EQ(p.sent(), "ab\rcd\r");
        ASSERT_EQ(at.size(), 6u);
        EXPECT_EQ(at[3] - at[2], echoes ? 100u : 2000u) << echoes;
        far.reset();  // the last line's echoes, still to come
    }
}

TEST(Paste, TypedKeysGoAtOnceAndEscStopsIt) {
    Program p;
    set(ConfKey::ComLineDelay, "1000");
    platform::console().push_paste("one\rtwo\rthree\r");
    p.run();
    EXPECT_EQ(p.sent(), "one\r");
    p.user_types("x");
    EXPECT_EQ(p.sent(), "x") << "a typed key does not wait for the paste";
    platform::idle_until(paste_pass());
    p.run();
    EXPECT_EQ(p.sent(), "two\r");
    rig::press(rig::ch('\x1b'));
    p.run();
    EXPECT_FALSE(paste_active());
    EXPECT_EQ(rig::row_text(0, 42, 14), "Paste stopped ");
    platform::idle_for(5000);
    p.run();
    EXPECT_EQ(p.sent(), "") << "Esc stopped it and was not sent";
}

TEST(Paste, AHostThatAskedGetsItBracketedAndCannotBeEndedFromInside) {
    const struct {
        Emulation emulation;
        const char* host;
        std::string want;
    } kCases[] = {
        {Emulation::Xterm, "\x1b[?2004h", "\x1b[200~ls\rrm x\x1b[201~"},
        {Emulation::Xterm, "\x1b[?2004h\x1b[?2004l", "ls\x1b[201~\rrm x"},
        {Emulation::Xterm, "", "ls\x1b[201~\rrm x"},
        {Emulation::Vt102, "\x1b[?2004h", "ls\x1b[201~\rrm x"},
    };
    for (const auto& c : kCases) {
        Program p;
        live().emulation = stored_emulation(c.emulation);
        vt_reset_live();
        p.host_sends(c.host);
        paste(p, "ls\x1b[201~\rrm x");
        EXPECT_EQ(p.sent(), c.want) << c.host;
    }
}

TEST(LineEnds, EnterSendsWhatThePortSays) {
    const struct {
        const char* enter;
        const char* sent;
    } kCases[] = {{"cr", "\r"}, {"lf", "\n"}, {"crlf", "\r\n"}};
    for (const auto& c : kCases) {
        Program p;
        set(ConfKey::ComEnter, c.enter);
        rig::press(rig::ch('\r'));
        p.run();
        EXPECT_EQ(p.sent(), c.sent) << c.enter;
    }
}

TEST(LineEnds, ReceivedLfOrCrAloneIsShownAsCrLf) {
    const struct {
        const char* lf;
        const char* cr;
        std::vector<std::string> rows;  // rows 2 and 3 (where the text starts), 6 columns
    } kCases[] = {
        {"lf", "cr", {"one   ", "   two"}},    // as received: LF only moves down
        {"crlf", "cr", {"one   ", "two   "}},  // the LF alone is a new line
        {"lf", "crlf", {"one   ", "   two"}},  // no CR alone here
    };
    for (const auto& c : kCases) {
        Program p;
        set(ConfKey::ComRxLf, c.lf);
        set(ConfKey::ComRxCr, c.cr);
        p.host_sends("one\ntwo");
        EXPECT_EQ(rig::row_text(2, 0, 6), c.rows[0]) << c.lf << c.cr;
        EXPECT_EQ(rig::row_text(3, 0, 6), c.rows[1]) << c.lf << c.cr;
    }
    Program p;
    set(ConfKey::ComRxCr, "crlf");
    p.host_sends("one\rtwo\r\nthree");
    EXPECT_EQ(rig::row_text(2, 0, 5), "one  ");
    EXPECT_EQ(rig::row_text(3, 0, 5), "two  ");
    EXPECT_EQ(rig::row_text(4, 0, 5), "three") << "CR LF stays one new line";
}
