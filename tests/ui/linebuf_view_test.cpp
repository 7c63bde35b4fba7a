// The Line Buffer viewer: what it shows and how it moves.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/idle.h"
#include "platform/keys.h"
#include "rig/rig.h"
#include "term/linebuf.h"
#include "ui/linebuf_view.h"
#include "ui/attrs.h"
#include "ui/wn.h"

namespace {

namespace sc = platform::scan;

// The defaults tell a run that never went idle from a real one: top stays -1 and rows stays empty,
// which the size check in the first test catches.
struct Shot {
    std::vector<std::string> rows;  // screen rows 1..19
    std::string bar_title;
    int top = -1;
    int bells = 0;
};

// Runs the viewer with the keys; when it has nothing more to do, takes a
// snapshot and presses Esc.
Shot run_view(const std::vector<platform::Key>& keys) {
    Shot shot;
    for (const auto& k : keys) rig::press(k);
    bool done = false;
    // The hook borrows this function's locals by reference, so it has to be taken out again before
    // they go out of scope.
    platform::set_idle_hook([&](uint64_t) {
        // Idle may come again before Esc is read; only the first call takes the picture.
        if (done) return;
        done = true;
        shot.rows = rig::rows(1, 19);
        shot.bar_title = rig::row_text(20);
        shot.top = lb_top();
        // This is the console's running total, so a caller with several runs must subtract the
        // count from before its run.
        shot.bells = platform::console().bells();
        rig::press(rig::key(sc::Esc));
    });
    int before = wn_open_count();
    lb_view();
    EXPECT_EQ(wn_open_count(), before);
    platform::set_idle_hook(nullptr);
    return shot;
}

// Only trailing blanks go, so text drawn at a wrong column still fails the comparison.
std::string trim(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

void feed(const std::string& s) {
    for (char c : s) lb_addc(static_cast<uint8_t>(c));
}

class LineBufferView : public ::testing::Test {
  protected:
    // The buffer is set up anew for each test; the first test counts on the eighteen rows above
    // its only line being blank.
    void SetUp() override {
        rig::reset();
        dlg_attrs_compute(kMonitorColor, 7, 1, 15);
        lb_init();
    }
};

TEST_F(LineBufferView, AfterStartShowsEmptyRowsAndTheCurrentLineAtTheBottom) {
    feed("hello");
    Shot s = run_view({});
    ASSERT_EQ(s.rows.size(), 19u);
    for (int r = 0; r < 18; ++r) EXPECT_EQ(trim(s.rows[r]), "") << r;
    EXPECT_EQ(trim(s.rows[18]), "hello");
    EXPECT_NE(s.bar_title.find(" Line Buffer "), std::string::npos);
    // The buffer's indices run from 0 to 199 and 19 rows show, so the lowest position is 200 - 19
    // = 181.
    EXPECT_EQ(s.top, 181);
    EXPECT_EQ(s.bells, 0);
}

TEST_F(LineBufferView, MovesByLineAndPageAndBeepsAtTheEnds) {
    // The last \r leaves an empty current line at index 199, so L199 sits at 198 and L0 has been
    // pushed out.
    for (int i = 0; i < 200; ++i)
        feed("L" + std::to_string(i) + "\r");  // view index v shows L(v+1)
    struct Case {
        std::vector<platform::Key> keys;
        int top;
        int bells;
        std::string first_row;
    };
    // A page is 19 rows: PgUp goes from 181 to 162, and Home, PgDn, Down gives 0, 19, 20. A key
    // that cannot move the view beeps once.
    const Case cases[] = {
        {{rig::key(sc::Up)}, 180, 0, "L181"},
        {{rig::key(sc::PgUp)}, 162, 0, "L163"},
        {{rig::key(sc::Home)}, 0, 0, "L1"},
        {{rig::key(sc::Home), rig::key(sc::Up)}, 0, 1, "L1"},
        {{rig::key(sc::Home), rig::key(sc::PgUp), rig::key(sc::Home)}, 0, 2, "L1"},
        {{rig::key(sc::Down)}, 181, 1, "L182"},
        {{rig::key(sc::End)}, 181, 1, "L182"},
        {{rig::key(sc::Home), rig::key(sc::PgDn), rig::key(sc::Down)}, 20, 0, "L21"},
        {{rig::key(sc::PgUp), rig::key(sc::PgDn), rig::key(sc::PgDn)}, 181, 1, "L182"},
    };
    for (const auto& c : cases) {
        int bells_before = platform::console().bells();
        Shot s = run_view(c.keys);
        EXPECT_EQ(s.top, c.top);
        EXPECT_EQ(s.bells - bells_before, c.bells);
        EXPECT_EQ(trim(s.rows[0]), c.first_row);
    }
}

}  // namespace

namespace {

// The arrow buttons repeat while the mouse holds them; the release adds no
// extra step.
TEST_F(LineBufferView, HeldArrowButtonRepeats) {
    for (int i = 0; i < 200; ++i) feed("L" + std::to_string(i) + "\r");
    auto& con = platform::console();
    con.mouse().present = true;
    // The up-arrow button: bar inside starts at screen row 21, column 1; the
    // button's box is at inside column 16.
    con.push({platform::InputEvent::MousePress, {}, false, 18, 22});
    int repeats = 0;
    int top_at_end = -1;
    platform::set_idle_hook([&](uint64_t deadline) {
        // A finite deadline means the viewer is waiting for the next repeat; moving the clock
        // there replaces a real delay.
        if (deadline != platform::kForever) {
            platform::clock_advance(deadline - platform::millis());
            if (++repeats == 5) con.push({platform::InputEvent::MouseRelease, {}, false, 18, 22});
            return;
        }
        // An endless wait means that the repeating has stopped, so the position is final and Esc
        // may end the viewer.
        if (top_at_end < 0) {
            top_at_end = lb_top();
            rig::press(rig::key(sc::Esc));
        }
    });
    lb_view();
    platform::set_idle_hook(nullptr);
    con.mouse().present = false;
    EXPECT_EQ(repeats, 5);
    EXPECT_EQ(top_at_end, 181 - 5);
}

}  // namespace
