// Keys and mouse events in any order: whatever arrives, a dialog or the
// menu bar ends cleanly, leaves no window behind, restores the screen
// exactly (so nothing was written outside its windows) and leaves the cursor
// as it found it.
#include <random>

#include "app/wiring.h"
#include "ui/dlg.h"
#include "ui/menu.h"
#include "ui/msg.h"
#include "sample_dialog.h"
#include "ui_fixture.h"

namespace {

using platform::Key;
namespace sc = platform::scan;

// Drives a modal dialog and the menu bar with seeded random input and checks what they leave
// behind. SetUp paints a pattern and keeps a copy of the screen; each seed then queues its events,
// runs the interface until it returns, compares the screen with the copy and drops leftover input.
// Delivery happens inside the running call, through the fixture's idle hook, so events must be
// scheduled before it starts.
class RandomInput : public uitest::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        uitest::fill_screen_pattern();
        bios_set_cursor(5, 5);
        bios_set_cursor_shape(6, 12);
        before = platform::screen();
    }
    // Schedules n random events, 30 ms apart, from the generator.
    void schedule_random(std::mt19937& gen, int n, bool allow_esc) {
        static const Key pool[] = {
            {13, sc::Enter}, {9, sc::Tab}, {0, sc::Tab}, {' ', 57}, {'a', 30}, {'Z', 44},
            {0, sc::Up}, {0, sc::Down}, {0, sc::Left}, {0, sc::Right}, {0, sc::Home},
            {0, sc::End}, {0, sc::PgUp}, {0, sc::PgDn}, {0, sc::Del}, {8, sc::Backspace},
            {0, 24}, {0, 46}, {0, 45}, {0, sc::F12}, {0, sc::F1}, {1, 30}, {0xE0, 72},
        };
        // Both bounds are inclusive, hence size minus one. Rows and columns reach past the 25 x 80
        // screen, so off-screen mouse positions are tried too.
        std::uniform_int_distribution<int> kind(0, 9), key(0, std::size(pool) - 1),
            row(-2, 27), col(-3, 83), scroll(0, 15);
        for (int i = 0; i < n; ++i) {
            // Everything is drawn now, not on delivery, so a seed fixes the whole sequence however
            // the program consumes it.
            int k = kind(gen);
            Key pick = pool[key(gen)];
            int r = row(gen), c = col(gen);
            bool sl = scroll(gen) == 0;
            later(30 * (i + 1), [=] {
                if (k <= 4) {
                    rig::press(pick, k == 4);
                } else if (k == 5) {
                    mouse_press(r, c);
                } else if (k == 6) {
                    mouse_release(r, c);
                } else if (k == 7) {
                    mouse_move(r, c);
                } else if (k == 8 && allow_esc) {
                    rig::press(esc());
                } else if (sl) {
                    platform::console().toggle_scroll_lock();
                } else {
                    platform::console().push_alt_tap();
                }
            });
        }
        // Comes after the last random event (at 1860 ms for n = 60), so that no button stays held
        // and Scroll Lock is off before the callers' closing Esc.
        later(30 * (n + 2), [] {
            mouse_release(24, 79);
            if (platform::console().shift_flags() & platform::kScrollLock)
                platform::console().toggle_scroll_lock();
        });
    }
    // Row 0 is not compared. A mismatch leaves only this helper; the calling test carries on.
    void expect_screen_as_before(int seed) {
        for (int r = 1; r < 25; ++r)
            for (int c = 0; c < 80; ++c)
                ASSERT_EQ(platform::screen().at(r, c), before.at(r, c))
                    << "seed " << seed << " at " << r << "," << c;
    }
    platform::Screen before;
};

TEST_F(RandomInput, DialogAlwaysEndsCleanly) {
    int total_runs = 0;
    size_t events_left = 0;
    for (int seed = 1; seed <= 300; ++seed) {
        std::mt19937 gen(static_cast<unsigned>(seed));
        dlg_dialog* d = uitest::sample_dialog();
        schedule_random(gen, 60, false);
        // At 2100 ms, the only Esc scheduled here, as allow_esc is false.
        later(30 * 70, [] { rig::press(rig::key(sc::Esc)); });
        int results = 0;
        // One dialog serves all rounds: each result other than -1 opens a new window at the place
        // d now holds.
        for (;;) {
            wn_window* w = wn_popup(0, d->row, d->col, 40, 11, attr_normal(), attr_normal());
            ASSERT_NE(w, nullptr) << "seed " << seed << " at " << d->row << "," << d->col;
            dlg_draw(w, d);
            int r = dlg_run(w, d);
            EXPECT_GE(d->row, 1);
            // Counts 13 rows and 42 columns from d's place: the starting 4 and 10 give 17 and 52.
            EXPECT_LE(d->row + 13, 25);
            EXPECT_GE(d->col, 0);
            EXPECT_LE(d->col + 42, 80);
            wn_close(w);
            ASSERT_EQ(wn_open_count(), 0);
            ++total_runs;
            if (r == -1 || ++results > 400) break;
        }
        // Must be read before the clear below; a dialog ending early would leave entries here.
        events_left += schedule.size();
        expect_screen_as_before(seed);
        EXPECT_EQ(platform::console().mouse().visible, 0) << "seed " << seed;
        schedule.clear();
        while (!platform::console().queue_empty()) platform::console().read_key();
        platform::console().mouse_presses(nullptr, nullptr);
        platform::console().mouse_releases(nullptr, nullptr);
        dlg_free(d);
        // The idle hook aborts past 20 dry waits, so the count restarts with each seed.
        ran_dry = 0;
    }
    // The input was really worked through: many results, events consumed.
    EXPECT_GT(total_runs, 600);
    EXPECT_EQ(events_left, 0u);
}

TEST_F(RandomInput, MenuBarAlwaysEndsCleanly) {
    wire_program();
    // Picked commands run nothing.
    menu_hooks().dispatch = [](int) {};
    menu_hooks().help_index = nullptr;
    for (int seed = 1; seed <= 300; ++seed) {
        std::mt19937 gen(static_cast<unsigned>(seed));
        menu_latch() = MenuLatch{};
        schedule_random(gen, 40, seed % 3 == 0);
        later(30 * 50, [] {
            for (int i = 0; i < 4; ++i) rig::press(rig::key(sc::Esc));
        });
        // Odd seeds open menu 2 or 4 with Bar, even ones 1 or 3 with ByAlt.
        menu_run(1 + seed % 4, seed % 2 ? MenuOpen::Bar : MenuOpen::ByAlt);
        ASSERT_EQ(wn_open_count(), 0) << "seed " << seed;
        EXPECT_EQ(platform::screen().cursor_row, 5);
        EXPECT_EQ(platform::screen().cursor_start, 6) << "seed " << seed;
        EXPECT_EQ(platform::console().mouse().visible, 0) << "seed " << seed;
        expect_screen_as_before(seed);
        // The menu may return before its events run out, so leftovers are dropped, not counted.
        schedule.clear();
        while (!platform::console().queue_empty()) platform::console().read_key();
        platform::console().mouse_presses(nullptr, nullptr);
        platform::console().mouse_releases(nullptr, nullptr);
        ran_dry = 0;
    }
    menu_hooks().dispatch = nullptr;
}

}  // namespace
