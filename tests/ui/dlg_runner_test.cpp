/*
 * Runs a four-button dialog through dlg_run_dialog with keys queued in advance and checks the
 * result, the order in which handlers ran and where the window stood. The fixture's spec has
 * handlers that append words to a shared log, so a single string comparison covers both which ones
 * ran and in what order. Keys must be pressed before the run, or arranged to come during it,
 * because the call returns only once a handler closes the dialog or no window can be used.
 */
#include "ui/dlg_runner.h"

#include <string>
#include <vector>

#include "ui/sample_dialog.h"
#include "ui_fixture.h"

namespace {

using platform::Key;
namespace sc = platform::scan;

// These are the positions in which SetUp adds the buttons, and the run returns them as results.
// Adding a button elsewhere in that order shifts them.
constexpr int kOk = 0, kSave = 1, kCancel = 2, kHelp = 3;

// The character code is 0, so the key is known by its scan code alone. Letters of either case are
// passed in.
Key alt(char letter) { return {0, platform::alt_letter_scan(letter)}; }

class DlgRunner : public uitest::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        d = dlg_create(true, true);
        dlg_add_button(d, 1, 1, "  Ok  ", 2, 'O', true);
        dlg_add_button(d, 1, 10, " Save ", 1, 'S', false);
        dlg_add_button(d, 1, 19, "Cancel", 0, 'C', false);
        dlg_add_button(d, 1, 28, " Help ", 1, 'H', false);
        d->row = 6;
        d->col = 10;
    }
    void TearDown() override {
        dlg_free(d);
        UiTest::TearDown();
    }
    // A spec whose handlers write what they saw into `log`: Save stays
    // open once, then closes; Ok and Esc close; Cancel stays open.
    DlgSpec logging_spec() {
        DlgSpec s;
        s.width = 40;
        s.height = 5;
        s.title = " Test ";
        // Help goes to show_help with the topic and needs no entry in actions. The dialog stays
        // open after it.
        s.help = kHelp;
        s.help_topic = "Topic";
        s.show_help = [this](const char* t) { log += std::string("help:") + t + " "; };
        // Builds a handler that logs one word and returns a fixed answer. The handlers hold this,
        // so the spec must not outlive the fixture.
        auto note = [this](const char* what, DlgNext next) {
            return [this, what, next](wn_window*, int) {
                log += std::string(what) + " ";
                return next;
            };
        };
        s.actions = {{kOk, note("ok", DlgNext::Close)},
                     {kSave,
                      [this](wn_window*, int) {
                          log += "save ";
                          // The count is raised before the comparison: the first call gives 1 and
                          // stays, the second gives 2 and closes.
                          return ++saves > 1 ? DlgNext::Close : DlgNext::Stay;
                      }},
                     {kDlgEsc, note("esc", DlgNext::Close)}};
        s.otherwise = note("other", DlgNext::Stay);
        // The bar marks the end of a round that left the dialog open. The closing handler gets
        // none, so two Saves log "save | save ".
        s.after = [this](wn_window*) { log += "| "; };
        return s;
    }
    dlg_dialog* d = nullptr;
    std::string log;
    int saves = 0;
};

TEST_F(DlgRunner, ResultsGoToTheirHandlersUntilOneCloses) {
    struct Case {
        const char* name;
        std::vector<Key> keys;
        int result;
        const char* log;
    } cases[] = {
        {"enter on the default button", {enter()}, kOk, "ok "},
        {"esc", {esc()}, kDlgEsc, "esc "},
        {"alt letters", {alt('s'), alt('s')}, kSave, "save | save "},
        {"help stays open", {alt('h'), alt('o')}, kOk, "help:Topic | ok "},
        {"cancel has no action", {alt('c'), esc()}, kDlgEsc, "other | esc "},
        {"tab then enter", {tab(), enter(), alt('O')}, kOk, "save | ok "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The dialog, the log and the save count are shared by the cases. A focus left on Save,
        // for example, would make Enter choose the wrong button.
        log.clear();
        saves = 0;
        d->focus = 0;
        for (Key k : c.keys) rig::press(k);
        EXPECT_EQ(dlg_run_dialog(d, logging_spec()), c.result);
        EXPECT_EQ(log, c.log);
        EXPECT_EQ(ran_dry, 0);
        EXPECT_EQ(wn_open_count(), 0);
    }
}

TEST_F(DlgRunner, OpensAtItsPlaceAndKeepsWhereTheUserMovedIt) {
    // The dialog's own position changes only if the user moves the window or the fallback is used.
    // A given 3,4 that is not moved leaves 6,10 in the dialog, while one step right stores 3,5.
    struct Case {
        const char* name;
        int row, col;                  // asked for in the spec; -1 the dialog's
        int fallback_row, fallback_col;
        bool move_right;               // Scroll Lock and Right before Enter
        int seen_row, seen_col;        // where the window opened
        int kept_row, kept_col;        // the dialog's position afterwards
    } cases[] = {
        {"remembered place", -1, -1, -1, -1, false, 6, 10, 6, 10},
        {"moved by the user", -1, -1, -1, -1, true, 6, 10, 6, 11},
        {"a place given, not moved", 3, 4, -1, -1, false, 3, 4, 6, 10},
        {"a place given, then moved", 3, 4, -1, -1, true, 3, 4, 3, 5},
        {"off the screen: the fallback", 30, 4, 2, 3, false, 2, 3, 2, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        d->row = 6;
        d->col = 10;
        d->focus = 0;
        // This spec has no actions and no otherwise handler, so Enter on Ok closes the dialog at
        // once.
        DlgSpec s;
        s.width = 40;
        s.height = 5;
        s.row = c.row;
        s.col = c.col;
        s.fallback_row = c.fallback_row;
        s.fallback_col = c.fallback_col;
        int seen_row = -1, seen_col = -1;
        // Records the place at drawing time, before the Right key can move the window.
        s.draw = [&](wn_window* w) {
            seen_row = w->row;
            seen_col = w->col;
        };
        if (c.move_right) {
            platform::console().toggle_scroll_lock();
            rig::press(rig::key(sc::Right));
            // Enter is not queued with Right. Scroll Lock has to go off first, once Right has
            // moved the window, and this also leaves it off for the next case.
            later(1, [] {
                platform::console().toggle_scroll_lock();
                rig::press(enter());
            });
        } else {
            rig::press(enter());
        }
        EXPECT_EQ(dlg_run_dialog(d, s), kOk);
        EXPECT_EQ(seen_row, c.seen_row);
        EXPECT_EQ(seen_col, c.seen_col);
        EXPECT_EQ(d->row, c.kept_row);
        EXPECT_EQ(d->col, c.kept_col);
    }
}

TEST_F(DlgRunner, RefusedOrUnopenedWindowsRunNothing) {
    struct Case {
        const char* name;
        int row;
        bool refuse;
    } cases[] = {
        {"prepare refuses", 2, true},
        {"nowhere to open", 30, false},
    };
    // With a pattern behind the window, a cell that is drawn and not put back differs from the
    // saved copy.
    uitest::fill_screen_pattern();
    const platform::Screen before = platform::screen();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DlgSpec s = logging_spec();
        // Row 2 can hold the window, so only prepare stops that case. Row 30 is off the screen and
        // no fallback is given.
        s.row = c.row;
        s.col = 0;
        bool drawn = false;
        s.prepare = [&](wn_window*) { return !c.refuse; };
        s.draw = [&](wn_window*) { drawn = true; };
        log.clear();
        // No key is pressed for these runs, so they must return without waiting for one.
        EXPECT_EQ(dlg_run_dialog(d, s), kDlgNoWindow);
        EXPECT_FALSE(drawn);
        EXPECT_EQ(log, "");
        for (int r = 0; r < 25; ++r)
            for (int col = 0; col < 80; ++col)
                ASSERT_EQ(platform::screen().at(r, col), before.at(r, col)) << r << "," << col;
    }
}

}  // namespace
