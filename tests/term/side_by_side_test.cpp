// Two VT interpreters side by side, each on its own terminal screen over
// its own cell screen: fed in turns, each draws exactly what it draws alone,
// and neither touches the other nor the program's screen.
#include <gtest/gtest.h>

#include <string>

#include "platform/screen.h"
#include "term/term_screen.h"
#include "term/vt.h"
#include "term_fixture.h"

namespace {

using termtest::Host;
using termtest::show;

// One terminal: cells, terminal screen, scripted host and interpreter.
struct Terminal {
    platform::Screen cells;
    TermScreen screen{cells};
    Host host;
    VtInterp vt{screen, host.io};

    Terminal(int vt102, int mode, const char* answerback) {
        screen.init();
        screen.set_cursor(1, 0);
        VtSettings s;
        s.mode = mode;
        s.tab_count = 1;
        s.tab_stops[0] = 9;
        vt.reset(0, vt102, s, answerback);
    }
    // Hands the next byte that arrived to the interpreter (which may pull
    // the rest of its sequence); false when nothing is left.
    bool step() {
        if (host.pending.empty()) return false;
        const int b = host.pending.front();
        host.pending.pop_front();
        vt.put(static_cast<uint8_t>(b));
        return true;
    }
};

// What a terminal ended with.
struct Outcome {
    decltype(platform::Screen::cells) cells;
    CursorPos cursor;
    uint8_t attr;
    RowSpan region;
    bool ansi;
    std::string replies;
    bool operator==(const Outcome&) const = default;
};

Outcome outcome(const Terminal& t) {
    return {t.cells.cells, t.screen.cursor(), t.screen.attr(), t.screen.region(), t.vt.ansi(),
            t.host.replies};
}

std::string row_text(const platform::Screen& s, int row, int col, int len) {
    std::string out;
    for (int c = col; c < col + len; ++c) out.push_back(static_cast<char>(s.at(row, c).ch));
    return out;
}

struct Setup {
    int vt102, mode;
    const char* answerback;
    std::string bytes;
};

// A VT102 editing screen with a region, reverse video, inserted lines and a
// cursor report.
const Setup kEditor{1, 1, "",
                    "\x1b[5;10Hleft\x1b[7m!\x1b[3;20r\x1b[4;1H\x1b[2Lins\x1b[m\x1b[6n"};
// A VT100 that draws a box in special graphics, tabs, answers back, then
// goes to VT52 syntax and moves there.
const Setup kBox{0, 1, "B",
                 "\x1b(0lqqk\x1b(B\r\n\tright\x05\x1b[?6h\x1b[2;3r\x1b[6n\x1b[?2l\x1bY%*\x1b" "B"};

TEST(SideBySide, EachDrawsWhatItDrawsAloneAndNeitherTouchesTheOther) {
    const platform::Screen program_before = platform::screen();
    Terminal alone_a(kEditor.vt102, kEditor.mode, kEditor.answerback);
    alone_a.host.queue(kEditor.bytes);
    while (alone_a.step()) {}
    Terminal alone_b(kBox.vt102, kBox.mode, kBox.answerback);
    alone_b.host.queue(kBox.bytes);
    while (alone_b.step()) {}

    Terminal a(kEditor.vt102, kEditor.mode, kEditor.answerback);
    Terminal b(kBox.vt102, kBox.mode, kBox.answerback);
    a.host.queue(kEditor.bytes);
    b.host.queue(kBox.bytes);
    // In turns: one put each, so a sequence of one is read while the other
    // stands inside its own stream.
    for (bool more = true; more;) {
        const bool fed_a = a.step();
        const bool fed_b = b.step();
        more = fed_a || fed_b;
    }
    SCOPED_TRACE(show(kEditor.bytes) + " beside " + show(kBox.bytes));
    EXPECT_EQ(outcome(a), outcome(alone_a));
    EXPECT_EQ(outcome(b), outcome(alone_b));

    // What each one drew, and only on its own cells.
    EXPECT_EQ(row_text(a.cells, 7, 9, 5), "left!");  // two lines inserted above it
    EXPECT_EQ(a.cells.at(7, 13).attr, 0x70);
    EXPECT_EQ(row_text(a.cells, 4, 0, 3), "ins");
    EXPECT_EQ(a.screen.cursor(), (CursorPos{4, 3}));
    EXPECT_EQ(a.screen.region(), (RowSpan{3, 20}));
    EXPECT_EQ(a.host.replies, "\x1b[4;4R");
    EXPECT_EQ(row_text(a.cells, 1, 0, 4), "    ");

    EXPECT_EQ(row_text(b.cells, 1, 0, 4), "\xda\xc4\xc4\xbf");
    EXPECT_EQ(row_text(b.cells, 2, 8, 5), "right");
    EXPECT_EQ(b.screen.cursor(), (CursorPos{7, 10}));
    EXPECT_EQ(b.screen.region(), (RowSpan{2, 3}));
    EXPECT_EQ(b.host.replies, "B\x1b[1;1R");
    EXPECT_FALSE(b.vt.ansi());
    EXPECT_EQ(row_text(b.cells, 7, 9, 5), "     ");

    EXPECT_EQ(platform::screen().cells, program_before.cells);
    EXPECT_EQ(platform::screen().cursor_row, program_before.cursor_row);
    EXPECT_EQ(platform::screen().cursor_col, program_before.cursor_col);
}

}  // namespace
