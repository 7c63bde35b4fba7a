/*
 * Drives an edit field and a scrolling list through whole runs of a dialog and checks where each
 * ends up. A fixture's make() builds the dialog and its popup, dlg_run handles input until
 * something ends it, and the tests then compare the control's fields, the screen cells and the
 * bell count. Two tables cover the keys, with a new dialog for each case. Input has to be queued
 * or scheduled before dlg_run, because that call returns only when the dialog ends.
 */
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "ui/dlg.h"
#include "ui_fixture.h"

namespace {

using platform::Key;
namespace sc = platform::scan;

// A dialog with one edit field (index 0) and a button, for key tables.
class Edit : public uitest::UiTest {
protected:
    // Overwrites d and w without releasing them, so a second call in one test must be preceded by
    // wn_close and dlg_free. KeysTable does this and nulls both, which keeps TearDown from
    // releasing them twice.
    void make(const char* text, int max_len, int width) {
        d = dlg_create(false, true);
        dlg_add_edit(d, 1, 2, text, max_len, width);
        dlg_add_button(d, 3, 2, "  Ok  ", 2, 'O', true);
        w = wn_popup(0, 2, 2, 30, 6, attr_normal(), attr_normal());
        dlg_draw(w, d);
    }
    void TearDown() override {
        if (w) wn_close(w);
        dlg_free(d);
        UiTest::TearDown();
    }
    dlg_edit* e() { return d->controls[0].edit(); }
    dlg_dialog* d = nullptr;
    wn_window* w = nullptr;
};

Key k(uint8_t scan) { return rig::key(scan); }

TEST_F(Edit, KeysTable) {
    struct Case {
        const char* name;
        const char* start;
        int max_len, width;
        std::vector<Key> keys;
        const char* text;
        // scroll is the index of the first character shown and cursor the column inside the view,
        // so the insertion point is scroll + cursor. Seven characters typed into width 5 give 2 +
        // 5 = 7; the cursor may thus stand just past the last visible column.
        int scroll, cursor, bells;
    };
    // A character replaces a fresh field's text, while a movement key keeps it; even an ignored
    // control character ends that state, so 'z' after it gives "zabc". From 6 + 4, four Lefts walk
    // the cursor to column 0 and the fifth lowers scroll to 5. Five Rights from the start mirror
    // this and end at 1 + 4.
    const Case cases[] = {
        {"typing into a fresh field replaces it", "hello", 20, 8, {rig::ch('x')}, "x", 0, 1, 0},
        {"End first keeps and appends", "hello", 20, 8, {k(sc::End), rig::ch('x')}, "hellox", 0, 6, 0},
        {"max_len 1 takes one character", "", 1, 1, {rig::ch('a'), rig::ch('b')}, "a", 0, 1, 1},
        {"scrolls past the width", "", 20, 5,
         {rig::ch('1'), rig::ch('2'), rig::ch('3'), rig::ch('4'), rig::ch('5'), rig::ch('6'),
          rig::ch('7')}, "1234567", 2, 5, 0},
        {"Home after scrolling", "", 20, 5,
         {rig::ch('1'), rig::ch('2'), rig::ch('3'), rig::ch('4'), rig::ch('5'), rig::ch('6'),
          k(sc::Home)}, "123456", 0, 0, 0},
        {"End of a long text", "abcdefghij", 20, 4, {k(sc::End)}, "abcdefghij", 6, 4, 0},
        {"Left at the start scrolls back", "abcdefghij", 20, 4,
         {k(sc::End), k(sc::Left), k(sc::Left), k(sc::Left), k(sc::Left), k(sc::Left)},
         "abcdefghij", 5, 0, 0},
        {"Right at the view's edge scrolls", "abcdefghij", 20, 4,
         {k(sc::Right), k(sc::Right), k(sc::Right), k(sc::Right), k(sc::Right)},
         "abcdefghij", 1, 4, 0},
        {"Right at the end beeps", "ab", 20, 8, {k(sc::End), k(sc::Right)}, "ab", 0, 2, 1},
        {"Backspace at 0 beeps", "ab", 20, 8, {k(sc::Backspace)}, "ab", 0, 0, 1},
        {"Backspace removes before the cursor", "abc", 20, 8,
         {k(sc::End), {8, sc::Backspace}}, "ab", 0, 2, 0},
        {"Backspace while scrolled", "abcdefghij", 20, 4, {k(sc::End), {8, sc::Backspace},
         {8, sc::Backspace}}, "abcdefgh", 6, 2, 0},
        {"Del removes at the cursor", "abc", 20, 8, {k(sc::Del)}, "bc", 0, 0, 0},
        {"Del at the end beeps", "abc", 20, 8, {k(sc::End), k(sc::Del)}, "abc", 0, 3, 1},
        {"Home at 0 beeps", "abc", 20, 8, {k(sc::Home)}, "abc", 0, 0, 1},
        {"Left in an empty field beeps", "", 20, 8, {k(sc::Left)}, "", 0, 0, 1},
        {"End at the end beeps", "", 20, 8, {k(sc::End)}, "", 0, 0, 1},
        {"control characters are ignored", "abc", 20, 8, {rig::ch('\x01'), rig::ch('z')},
         "zabc", 0, 1, 0},
        {"insert in the middle", "abc", 20, 8, {k(sc::Right), rig::ch('X')}, "aXbc", 0, 2, 0},
        {"full field beeps in the middle", "abc", 3, 8, {k(sc::Right), rig::ch('X')}, "abc", 0, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        make(c.start, c.max_len, c.width);
        int bells = platform::console().bells();
        for (Key key : c.keys) rig::press(key);
        rig::press(enter());
        std::string text;
        int scroll = -1, cursor = -1;
        // Read the state before Enter's unfocus redraw clears `editing`.
        EXPECT_EQ(dlg_run(w, d), 0);
        text = e()->text;
        scroll = e()->scroll;
        cursor = e()->cursor;
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(scroll, c.scroll);
        EXPECT_EQ(cursor, c.cursor);
        EXPECT_EQ(platform::console().bells() - bells, c.bells);
        wn_close(w);
        w = nullptr;
        dlg_free(d);
        d = nullptr;
    }
}

// With eleven characters in width 5, End gives scroll 6 and cursor 5: the view reads "world" in
// the normal colour, with the cursor in the cell after it. Receiving the focus again goes back to
// the first characters, marked, with the cursor at column 0.
TEST_F(Edit, FocusShowsMarkedTextAndCursor) {
    make("hello world", 20, 5);
    EXPECT_EQ(rig::row_text(w->top() + 1, w->left() + 2, 6), "hello ");
    d->focus = 1;
    rig::press(shift_tab());  // to the field
    rig::press(rig::alt('o'));
    dlg_run(w, d);
    // dlg_run returned with Ok; the field had the focus: run again to look.
    d->focus = 0;
    rig::press(rig::key(sc::End));
    // Runs while dlg_run waits for input. After the return it would be too late to look, as the
    // field has lost the focus and the cursor is hidden.
    later(10, [&] {
        EXPECT_EQ(rig::row_text(w->top() + 1, w->left() + 2, 6), "world ");
        EXPECT_EQ(rig::attr_at(w->top() + 1, w->left() + 2), attr_normal());
        EXPECT_EQ(platform::screen().cursor_col, w->left() + 2 + 5);
        EXPECT_FALSE(platform::screen().cursor_hidden());
        rig::press(esc());
    });
    EXPECT_EQ(dlg_run(w, d), -1);
    EXPECT_TRUE(platform::screen().cursor_hidden());  // lost the focus on Esc
    // On receiving the focus: first width characters in attr_focus().
    dlg_draw_control(w, d, 0, true);
    EXPECT_EQ(rig::row_text(w->top() + 1, w->left() + 2, 6), "hello ");
    EXPECT_EQ(rig::attr_at(w->top() + 1, w->left() + 2), attr_focus());
    EXPECT_EQ(platform::screen().cursor_col, w->left() + 2);
}

// The field starts at w->left() + 2, so the first click hits index 2 and the one at offset 6 lies
// beyond the three characters. The press also ends the marked state; otherwise 'X' would replace
// the whole text instead of going in before 'c'.
TEST_F(Edit, PressPutsTheCursorWhereTheTextReaches) {
    make("abc", 20, 8);
    d->focus = 0;
    click(w->top() + 1, w->left() + 2 + 2);  // on 'c'
    later(50, [&] { click(w->top() + 1, w->left() + 2 + 6); });  // past the end: no move
    later(100, [] { rig::press(rig::ch('X')); });
    later(150, [] { rig::press(enter()); });
    EXPECT_EQ(dlg_run(w, d), 0);
    EXPECT_STREQ(e()->text, "abXc");
}

// A list of numbered lines drawn as "line N" with the state recorded.
class List : public uitest::UiTest {
protected:
    void make(int lines, int height) {
        d = dlg_create(false, true);
        dlg_add_button(d, 0, 30, " Go ", 1, 'G', false);
        dlg_add_list(d, 1, 1, height, 10, [this](wn_window* win, int r, int c, int line, int st) {
            char buf[16];
            // Padded to 5 + 5 = 10 characters, the width of the list, so each line drawn covers
            // its whole row.
            std::snprintf(buf, sizeof buf, "line %-5d", line);
            wn_putsa(win, r, c, buf, st == 1 ? attr_focus() : attr_normal());
            states[line] = st;
        });
        l()->line_count = static_cast<int16_t>(lines);
        w = wn_popup(0, 1, 1, 40, height + 4, attr_normal(), attr_normal());
        dlg_draw(w, d);
        d->focus = 1;
    }
    void TearDown() override {
        if (w) wn_close(w);
        dlg_free(d);
        UiTest::TearDown();
    }
    dlg_list* l() { return d->controls[1].list(); }
    // The list sits at (1, 1) and its frame takes one row and one column, which puts view row 0 at
    // offset (2, 2).
    std::string view_row(int r) { return rig::row_text(w->top() + 2 + r, w->left() + 2, 10); }
    dlg_dialog* d = nullptr;
    wn_window* w = nullptr;
    std::map<int, int> states;
};

TEST_F(List, KeysTable) {
    struct Case {
        const char* name;
        int lines, height, top, cursor;
        std::vector<Key> keys;
        int want_top, want_cursor;
    };
    // The chosen line is top + cursor, where cursor is a row of the view. top stops at lines -
    // height, here 20 - 5 = 15, so PgDn from 12 ends at 15 and not 17. Paging, Home and End move
    // top and keep the cursor row. A key that cannot move anything stays silent, unlike in the
    // edit field.
    const Case cases[] = {
        {"down moves the cursor", 20, 5, 0, 0, {k(sc::Down)}, 0, 1},
        {"down at the bottom scrolls", 20, 5, 0, 4, {k(sc::Down)}, 1, 4},
        {"down on the last line does nothing", 20, 5, 15, 4, {k(sc::Down)}, 15, 4},
        {"right acts as down", 3, 5, 0, 0, {k(sc::Right), k(sc::Right), k(sc::Right)}, 0, 2},
        {"up at the top scrolls", 20, 5, 3, 0, {k(sc::Up)}, 2, 0},
        {"up at the very top does nothing", 20, 5, 0, 0, {k(sc::Up), k(sc::Left)}, 0, 0},
        {"pgdn", 20, 5, 0, 2, {k(sc::PgDn)}, 5, 2},
        {"pgdn limited to the end", 20, 5, 12, 2, {k(sc::PgDn)}, 15, 2},
        {"pgdn when the rest fits", 20, 5, 15, 0, {k(sc::PgDn)}, 15, 0},
        {"pgup", 20, 5, 7, 1, {k(sc::PgUp)}, 2, 1},
        {"pgup not below 0", 20, 5, 3, 1, {k(sc::PgUp)}, 0, 1},
        {"home keeps the cursor row", 20, 5, 9, 3, {k(sc::Home)}, 0, 3},
        {"end", 20, 5, 0, 1, {k(sc::End)}, 15, 1},
        {"end with 5 lines and height 11 does nothing", 5, 11, 0, 2, {k(sc::End)}, 0, 2},
        {"keypad keys ignored", 20, 5, 0, 0, {k(74), k(76), k(78)}, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        make(c.lines, c.height);
        l()->top = static_cast<int16_t>(c.top);
        l()->cursor = static_cast<int16_t>(c.cursor);
        dlg_draw(w, d);
        int bells = platform::console().bells();
        for (Key key : c.keys) rig::press(key);
        rig::press(enter());
        EXPECT_EQ(dlg_run(w, d), 1);
        EXPECT_EQ(l()->top, c.want_top);
        EXPECT_EQ(l()->cursor, c.want_cursor);
        EXPECT_EQ(platform::console().bells(), bells);
        // The view shows the lines from top.
        char want[16];
        std::snprintf(want, sizeof want, "line %-5d", c.want_top);
        EXPECT_EQ(view_row(0), want);
        wn_close(w);
        w = nullptr;
        dlg_free(d);
        d = nullptr;
    }
}

// Counted from the corner, the text takes columns 1 to 10, column 11 is the line beside the bar,
// 12 the bar and 13 the right border. The arrows are on rows 1 and 7, with separators on rows 2, 4
// and 6.
TEST_F(List, FrameAndScrollBar) {
    make(3, 7);
    int r0 = w->top() + 1, c0 = w->left() + 1;  // the frame's corner
    EXPECT_EQ(rig::row_text(r0, c0 + 11, 3), "\xC2\xC4\xBF");
    EXPECT_EQ(rig::row_text(r0 + 1, c0 + 11, 3), "\xB3\x1E\xB3");
    EXPECT_EQ(rig::row_text(r0 + 2, c0 + 11, 3), "\xC3\xC4\xB4");
    EXPECT_EQ(rig::row_text(r0 + 4, c0 + 11, 3), "\xC3\xC4\xB4");  // middle: (7-1)/2+1
    EXPECT_EQ(rig::row_text(r0 + 6, c0 + 11, 3), "\xC3\xC4\xB4");
    EXPECT_EQ(rig::row_text(r0 + 7, c0 + 11, 3), "\xB3\x1F\xB3");
    EXPECT_EQ(rig::row_text(r0 + 8, c0 + 11, 3), "\xC1\xC4\xD9");
    EXPECT_EQ(view_row(2), "line 2    ");
    EXPECT_EQ(view_row(3), "          ");
}

TEST_F(List, PressSelectsAndDoubleClickReturns) {
    make(20, 5);
    int r = w->top() + 2, c = w->left() + 3;
    click(r + 2, c);  // first press: selects view row 2
    later(100, [&] { click(r + 2, c); });  // 100 ms = under 16 ticks: double click
    EXPECT_EQ(dlg_run(w, d), 1);
    EXPECT_EQ(l()->cursor, 2);
}

// The second press is on the same line but late, the third is 100 ms after it but elsewhere.
// Neither pair ends the run, yet a single press still moves the cursor, so it finishes on row 3.
TEST_F(List, SlowSecondPressOrOtherLineIsNoDoubleClick) {
    make(20, 5);
    int r = w->top() + 2, c = w->left() + 3;
    click(r + 1, c);
    later(1000, [&] { click(r + 1, c); });  // 1 s: too slow
    later(1100, [&] { click(r + 3, c); });  // quick but another line
    later(1200, [] { rig::press(esc()); });
    EXPECT_EQ(dlg_run(w, d), -1);
    EXPECT_EQ(l()->cursor, 3);
}

TEST_F(List, PressBelowTheLastLineChangesNothing) {
    make(2, 5);
    l()->cursor = 1;
    click(w->top() + 2 + 4, w->left() + 3);
    later(50, [] { rig::press(esc()); });
    EXPECT_EQ(dlg_run(w, d), -1);
    EXPECT_EQ(l()->cursor, 1);
}

TEST_F(List, ScrollBarRepeatsWhileHeld) {
    make(40, 7);
    int bar = w->left() + 1 + 12;
    int r = w->top() + 2;
    mouse_press(r + 6, bar);  // down arrow
    // Held for about 1 s: one step at once, then one every 2 ticks.
    later(1000, [&] { mouse_release(r + 6, bar); });
    later(1050, [] { rig::press(esc()); });
    EXPECT_EQ(dlg_run(w, d), -1);
    EXPECT_GE(l()->top, 8);
    EXPECT_LE(l()->top, 11);
    EXPECT_EQ(l()->cursor, 0);
    int top = l()->top;
    click(r + 1, bar);  // beside the up arrow: one line
    later(50, [] { rig::press(esc()); });
    dlg_run(w, d);
    EXPECT_EQ(l()->top, top - 1);
    click(r + 2, bar);  // above the middle separator (view row 3): a page
    later(50, [] { rig::press(esc()); });
    dlg_run(w, d);
    EXPECT_EQ(l()->top, top - 8);
    top = l()->top;
    click(r + 3, bar);  // the middle separator does nothing
    later(50, [] { rig::press(esc()); });
    dlg_run(w, d);
    EXPECT_EQ(l()->top, top);
    click(r + 4, bar);  // below it: a page down
    later(50, [] { rig::press(esc()); });
    dlg_run(w, d);
    EXPECT_EQ(l()->top, top + 7);
}

}  // namespace

namespace {

TEST_F(List, MarkedCursorStyleStates) {
    // The switch outlives the dialog, so it is turned off again at the end for the tests that
    // follow.
    dlg_mark_cursor() = true;
    make(6, 4);
    l()->cursor = 2;
    states.clear();
    dlg_draw(w, d);
    EXPECT_EQ(states[0], -1);
    EXPECT_EQ(states[2], 0);  // the chosen line stays visible while unfocused
    rig::press(enter());
    EXPECT_EQ(dlg_run(w, d), 1);  // focused (1), then unfocused again (0)
    EXPECT_EQ(states[2], 0);
    dlg_mark_cursor() = false;
}

}  // namespace
