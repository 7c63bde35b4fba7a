/*
 * Runs a five-control dialog in a popup window by queuing keys and mouse events, then checks what
 * dlg_run returns, where focus ends up and which cells are drawn. Dialog and window are separate
 * objects: the dialog keeps the controls, focus and remembered position, and the window is opened
 * from that position and passed to each run beside the dialog. Input that must arrive while
 * dlg_run is looping is scheduled with later() before the call. A modal run ends with a control's
 * index or -1 for Esc, while a polled one returns a status code on each call.
 */
#include "ui/dlg.h"

#include <cstring>

#include "ui/msg.h"
#include "ui_fixture.h"

namespace {

using platform::Key;
namespace sc = platform::scan;

// The numbers beside the additions in SetUp are control indexes, given in order of addition. Tests
// use them as literals for focus, results and d->controls, so inserting a control before another
// shifts the expectations throughout.
class Dlg : public uitest::UiTest {
protected:
    // The position has to be set before open(), which takes the window's place from d->row and
    // d->col.
    void SetUp() override {
        UiTest::SetUp();
        d = dlg_create(true, true);
        dlg_add_button(d, 8, 2, "  Ok  ", 2, 'O', true);         // 0
        dlg_add_check_box(d, 1, 2, " Echo ", false);              // 1
        int g = dlg_add_radio_group(d);                           // 2
        dlg_add_radio_item(d, g, 2, 2, " A ", true);
        dlg_add_radio_item(d, g, 3, 2, " B ", false);
        dlg_add_radio_item(d, g, 4, 2, " C ", false);
        dlg_add_edit(d, 6, 2, "abc", 10, 5);                      // 3
        dlg_add_button(d, 8, 12, "Cancel", 0, 'C', false);         // 4
        d->row = 5;
        d->col = 10;
        open();
    }
    void TearDown() override {
        if (w) wn_close(w);
        dlg_free(d);
        UiTest::TearDown();
    }
    // Overwrites w without closing the window it held, so a test that reopens must call wn_close
    // first. The 40 by 12 given here is the inside; the border makes it 42 by 14 on the screen.
    void open() {
        w = wn_popup(0, d->row, d->col, 40, 12, attr_normal(), attr_normal());
        dlg_draw(w, d);
    }
    // Screen position of an inside cell.
    int sr(int r) const { return w->top() + r; }
    int scol(int c) const { return w->left() + c; }
    dlg_dialog* d = nullptr;
    wn_window* w = nullptr;
};

// The keys of a case are all queued before dlg_run starts, so the run has to end on exactly the
// last one. A key left over would fail the queue_empty check and would also leak into the next
// case.
TEST_F(Dlg, KeysTable) {
    struct Case {
        const char* name;
        int start_focus;
        std::vector<Key> keys;
        int result;
        int focus_after;
        std::function<bool(dlg_dialog*)> check;
    };
    auto check_state = [](int v) {
        return [v](dlg_dialog* x) { return x->controls[1].check()->state == v; };
    };
    auto radio_sel = [](int v) {
        return [v](dlg_dialog* x) { return dlg_radio_selected(x, 2) == v; };
    };
    std::vector<Case> cases = {
        {"enter on check box does not toggle", 1, {enter()}, 1, 1, check_state(0)},
        {"space toggles then enter", 1, {rig::ch(' '), enter()}, 1, 1, check_state(1)},
        {"space twice", 1, {rig::ch(' '), rig::ch(' '), enter()}, 1, 1, check_state(0)},
        {"shift-tab from 0 wraps to last", 0, {shift_tab(), enter()}, 4, 4, nullptr},
        {"tab from last wraps to 0", 4, {tab(), enter()}, 0, 0, nullptr},
        {"tab twice", 0, {tab(), tab(), enter()}, 2, 2, nullptr},
        {"alt-o is Ok, focus unchanged", 1, {rig::alt('o')}, 0, 1, nullptr},
        {"alt-c is Cancel", 0, {rig::alt('c')}, 4, 0, nullptr},
        {"alt with no button's letter does nothing", 0, {rig::alt('x'), esc()}, -1, 0, nullptr},
        {"plain letter does nothing", 0, {rig::ch('o'), esc()}, -1, 0, nullptr},
        {"esc", 2, {esc()}, -1, 2, nullptr},
        {"radio down", 2, {rig::key(sc::Down), enter()}, 2, 2, radio_sel(1)},
        {"radio right wraps from last", 2,
         {rig::key(sc::Right), rig::key(sc::Right), rig::key(sc::Right), enter()}, 2, 2,
         radio_sel(0)},
        {"radio up wraps from first", 2, {rig::key(sc::Up), enter()}, 2, 2, radio_sel(2)},
        {"arrows on a button do nothing", 0, {rig::key(sc::Down), enter()}, 0, 0, nullptr},
    };
    // One dialog serves all the cases, so check box, radio selection and focus are put back by
    // hand before each.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        d->controls[1].check()->state = 0;
        dlg_radio_select(d, 2, 0);
        d->focus = static_cast<int16_t>(c.start_focus);
        for (Key k : c.keys) rig::press(k);
        EXPECT_EQ(dlg_run(w, d), c.result);
        EXPECT_EQ(d->focus, c.focus_after);
        if (c.check) {
            EXPECT_TRUE(c.check(d));
        }
        EXPECT_EQ(ran_dry, 0);
        EXPECT_TRUE(platform::console().queue_empty());
    }
}

TEST_F(Dlg, Drawing) {
    // Default button: double box; unfocused hot letter in attr_hot().
    EXPECT_EQ(rig::row_text(sr(8), scol(2), 8), "\xC9" + std::string(6, '\xCD') + "\xBB");
    EXPECT_EQ(rig::row_text(sr(9), scol(2), 8), "\xBA  Ok  \xBA");
    // The label starts one cell inside the box at column 2, and its hot letter is at offset 2, so
    // the O is at 2 + 1 + 2 = 5. Column 4 is the blank before it and keeps the normal attribute.
    EXPECT_EQ(rig::attr_at(sr(9), scol(5)), attr_hot());
    EXPECT_EQ(rig::attr_at(sr(9), scol(4)), attr_normal());
    EXPECT_EQ(rig::row_text(sr(8), scol(12), 8), "\xDA" + std::string(6, '\xC4') + "\xBF");
    EXPECT_EQ(rig::row_text(sr(1), scol(2), 9), "[ ] Echo ");
    EXPECT_EQ(rig::row_text(sr(2), scol(2), 6), "(\a) A ");
    EXPECT_EQ(rig::row_text(sr(3), scol(2), 6), "( ) B ");
    EXPECT_EQ(rig::row_text(sr(6), scol(2), 6), "abc   ");
    // Focused forms.
    d->focus = 1;
    // Space checks the box, Tab goes to the radio group, Down selects B, and Shift-Tab returns to
    // the box before Esc ends the run.
    rig::press(rig::ch(' '));
    rig::press(tab());
    rig::press(rig::key(sc::Down));
    rig::press(shift_tab());
    rig::press(esc());
    dlg_run(w, d);
    EXPECT_EQ(rig::row_text(sr(1), scol(2), 9), "[X] Echo ");
    EXPECT_EQ(rig::row_text(sr(3), scol(2), 6), "(\a) B ");
    EXPECT_EQ(rig::row_text(sr(2), scol(2), 6), "( ) A ");
    d->focus = 0;
    dlg_draw_control(w, d, 0, true);
    EXPECT_EQ(rig::attr_at(sr(9), scol(5)), attr_focus());
    // With focus the whole label takes one attribute: the padding at column 3 matches the hot
    // letter at column 5.
    EXPECT_EQ(rig::attr_at(sr(9), scol(3)), attr_focus());
}

TEST_F(Dlg, MouseClicks) {
    // Click on Cancel activates it; focus follows the pointer.
    click(sr(9), scol(14));
    EXPECT_EQ(dlg_run(w, d), 4);
    EXPECT_EQ(d->focus, 4);
    // Check box toggles on release; a radio item becomes selected.
    click(sr(1), scol(5));
    // Queued from a callback so that this click comes only after the check box has had its press
    // and release.
    later(50, [this] { click(sr(4), scol(3)); });
    later(100, [] { rig::press(esc()); });
    EXPECT_EQ(dlg_run(w, d), -1);
    EXPECT_EQ(d->controls[1].check()->state, 1);
    EXPECT_EQ(dlg_radio_selected(d, 2), 2);
    EXPECT_EQ(d->focus, 2);
}

TEST_F(Dlg, PressOutsideEveryControlIsHarmless) {
    // Row 10 is the bottom row of both buttons, but they cover only columns 2 to 9 and 12 to 19.
    click(sr(10), scol(30));  // inside, no control
    later(50, [] { click(0, 0); });  // outside the window
    later(100, [] { click(24, 79); });
    later(150, [] { rig::press(esc()); });
    d->focus = 0;
    EXPECT_EQ(dlg_run(w, d), -1);
    EXPECT_EQ(d->row, 5);
    EXPECT_EQ(d->col, 10);
    EXPECT_EQ(wn_open_count(), 1);
}

TEST_F(Dlg, ReleaseAwayFromTheButtonDoesNotActivate) {
    mouse_press(sr(9), scol(4));
    later(50, [this] { mouse_move(sr(10), scol(30)); });
    later(100, [this] { mouse_release(sr(10), scol(30)); });
    later(150, [] { rig::press(esc()); });
    EXPECT_EQ(dlg_run(w, d), -1);
    EXPECT_EQ(ran_dry, 0);
}

TEST_F(Dlg, DragByTheBorderIsClampedToTheScreen) {
    // Outer window 42 wide, 14 high at (5, 10). Drag far right and up.
    mouse_press(5, 20);
    later(50, [] { mouse_move(2, 60); });
    later(100, [] { mouse_move(0, 79); });
    later(150, [] { mouse_release(0, 79); });
    later(200, [] { rig::press(esc()); });
    EXPECT_EQ(dlg_run(w, d), -1);
    EXPECT_EQ(d->row, 1);
    // The grab at column 20 is 10 cells into the window, so the pointer at 79 asks for left edge
    // 69. Clamping gives 80 - 42 = 38, the column where the corner is looked for below.
    EXPECT_EQ(w->col + w->outer_width() - 1, 79);
    EXPECT_EQ(d->col, w->col);
    EXPECT_EQ(rig::row_text(1, 38, 1), "\xDA");
    // And far down-left: bottom border stays on row 24.
    mouse_press(1, 50);
    later(50, [] { mouse_move(24, 0); });
    later(100, [] { mouse_release(24, 0); });
    later(150, [] { rig::press(esc()); });
    EXPECT_EQ(dlg_run(w, d), -1);
    EXPECT_EQ(d->col, 0);
    // With 14 rows, a bottom border on row 24 puts the top at row 11.
    EXPECT_EQ(w->row + w->outer_height() - 1, 24);
    // Reopening at the remembered place.
    wn_close(w);
    open();
    EXPECT_EQ(w->row, d->row);
}

TEST_F(Dlg, ScrollLockArrowsMoveTheWindowAndShowTheNote) {
    platform::console().toggle_scroll_lock();
    keys({rig::key(sc::Right), rig::key(sc::Right), rig::key(sc::Up), enter()});
    std::string shown;
    later(50, [&] {
        // The note has to be read while the dialog is still running, since it is blank again by
        // the time dlg_run returns.
        shown = rig::row_text(0, kStatusCol, 14);
        platform::console().toggle_scroll_lock();
    });
    later(100, [] { rig::press(enter()); });
    EXPECT_EQ(dlg_run(w, d), 0);  // the first Enter did nothing while moving
    EXPECT_EQ(d->row, 4);
    EXPECT_EQ(d->col, 12);
    EXPECT_EQ(w->row, 4);
    EXPECT_EQ(shown, "Scroll On     ");
    EXPECT_EQ(rig::row_text(0, kStatusCol, 14), std::string(14, ' '));
}

TEST_F(Dlg, PolledDialogResultsAndEscLatch) {
    // Without modal, dlg_run handles what is pending and returns at once, so each call below is
    // one poll.
    d->modal = 0;
    dlg_reset_state();
    EXPECT_EQ(dlg_run(w, d), kDlgIdle);
    rig::press(rig::ch('x'));
    EXPECT_EQ(dlg_run(w, d), kDlgKey);
    rig::press(rig::alt('c'));
    EXPECT_EQ(dlg_run(w, d), 4);
    // Button held over Cancel: 104 on every call until released.
    mouse_press(sr(9), scol(14));
    EXPECT_EQ(dlg_run(w, d), kDlgHeldBase + 4);
    EXPECT_EQ(dlg_run(w, d), kDlgHeldBase + 4);
    mouse_move(sr(10), scol(30));
    // The button is still down but off the control, which is reported differently from idle.
    EXPECT_EQ(dlg_run(w, d), kDlgHeldNone);
    mouse_release(sr(10), scol(30));
    EXPECT_EQ(dlg_run(w, d), kDlgIdle);
    rig::press(esc());
    EXPECT_EQ(dlg_run(w, d), kDlgEsc);
    EXPECT_EQ(dlg_run(w, d), kDlgEsc);
    rig::press(rig::ch('x'));
    EXPECT_EQ(dlg_run(w, d), kDlgEsc);
    dlg_reset_state();
    // No key was pressed since the 'x' above, so this is that same key: the Esc latch answered
    // without taking it from the queue.
    EXPECT_EQ(dlg_run(w, d), kDlgKey);
}

TEST_F(Dlg, FullDialogAndGroupIgnoreAdditions) {
    dlg_dialog* x = dlg_create(false, true);
    static_assert(kDlgMaxControls == 16, "Terminal Options holds 16");
    for (int i = 0; i < kDlgMaxControls; ++i) EXPECT_EQ(dlg_add_check_box(x, i, 0, "c", false), i);
    EXPECT_EQ(dlg_add_button(x, 0, 0, "b", 0, kNoAccel, false), -1);
    EXPECT_EQ(x->count, kDlgMaxControls);
    EXPECT_EQ(dlg_add_radio_item(x, 3, 0, 0, "r", false), -1);  // not a group
    dlg_free(x);
    x = dlg_create(false, true);
    int g = dlg_add_radio_group(x);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(dlg_add_radio_item(x, g, i, 0, "r", false), i);
    EXPECT_EQ(dlg_add_radio_item(x, g, 11, 0, "r", false), -1);
    dlg_free(x);
}

TEST_F(Dlg, MoveControlUpdatesHitRectangle) {
    // -1 leaves a coordinate as it was. The right edge follows the left: 20 + 8 - 1 = 27, for six
    // label characters and two borders.
    dlg_move_control(-1, 20, d, 0, 0);
    EXPECT_EQ(d->controls[0].button()->row, 8);
    EXPECT_EQ(d->controls[0].button()->left, 20);
    EXPECT_EQ(d->controls[0].button()->right, 27);
    // For a radio group the last argument picks the item, here B, which changes row and keeps
    // column 2.
    dlg_move_control(5, -1, d, 2, 1);
    EXPECT_EQ(d->controls[2].radio()->items[1].row, 5);
    EXPECT_EQ(d->controls[2].radio()->items[1].col, 2);
}

TEST_F(Dlg, AttributeRoles) {
    // Foreground 1 on background 7 gives normal 7*16+1 = 0x71 and focus 1*16+7+8 = 0x1F. The
    // accessors read whatever the latest compute call left.
    dlg_attrs_compute(2, 1, 7, 7);
    EXPECT_EQ(attr_normal(), 0x71);
    EXPECT_EQ(attr_focus(), 0x1F);
    EXPECT_EQ(attr_hot(), 0x7F);
    EXPECT_EQ(attr_disabled(), 0x79);
    EXPECT_EQ(attr_disabled_focus(), 0x17);
    EXPECT_EQ(attr_bar(), 0x17);
    EXPECT_EQ(attr_bar_hot(), 0x1F);
    dlg_attrs_compute(3, 0, 7, 0);
    EXPECT_EQ(attr_normal(), 7);
    EXPECT_EQ(attr_hot(), 15);
    EXPECT_EQ(attr_bar(), 112);
    dlg_attrs_compute(4, 0, 7, 0);
    EXPECT_EQ(attr_hot(), 112);
    EXPECT_EQ(attr_bar_hot(), 7);
}

}  // namespace
