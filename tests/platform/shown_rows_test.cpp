#include "platform/shown_rows.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using platform::Screen;

void text(Screen& s, int r, const std::string& t) {
    for (int c = 0; c < platform::kCols; ++c)
        s.put(r, c, {static_cast<uint8_t>(c < static_cast<int>(t.size()) ? t[static_cast<size_t>(c)] : ' '), 0x07});
}

// Rows 1..23 numbered, row 24 a status line, all of it shown.
Screen shown_screen(platform::ShownRows& shown) {
    Screen s;
    for (int r = 0; r < 25; ++r) text(s, r, r == 24 ? "status" : "row " + std::to_string(r));
    shown.forget();
    for (int r = 0; r < 25; ++r) shown.take(s, r);
    return s;
}

// Rows first..last of `s` move by `n` (up when > 0); the rows that come in
// get new text.
void move_rows(Screen& s, int first, int last, int n) {
    Screen old = s;
    for (int r = first; r <= last; ++r) {
        int from = r + n;
        if (from >= first && from <= last) s.cells[r] = old.cells[from];
        else text(s, r, "in " + std::to_string(r));
    }
}

TEST(ShownRows, FindsTheRegionThatScrolled) {
    struct Case {
        const char* what;
        int first, last, n;  // what the screen does
        bool status_changes;
        platform::RowScroll want;  // shift 0: no scroll
    };
    const Case cases[] = {
        {"up 3 with a new status line", 1, 23, 3, true, {3, 1, 23}},
        {"down 2", 1, 23, -2, false, {-2, 1, 23}},
        {"a part of the window up 1", 5, 15, 1, false, {1, 5, 15}},
        {"up by almost the whole window: one row kept is not enough", 1, 23, 22, false, {0, 0, 0}},
        {"up 20 keeps three rows", 1, 23, 20, false, {20, 1, 23}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        platform::ShownRows shown;
        Screen s = shown_screen(shown);
        move_rows(s, c.first, c.last, c.n);
        if (c.status_changes) text(s, 24, "status 2");
        platform::RowScroll got = shown.find_scroll(s, 1, 24);
        EXPECT_EQ(got.shift, c.want.shift);
        if (c.want.shift == 0) continue;
        EXPECT_EQ(got.top, c.want.top);
        EXPECT_EQ(got.bot, c.want.bot);
        // After the scroll only the rows that came in (and the status line
        // when it changed) are left to draw.
        shown.apply(got);
        int left = 0;
        for (int r = 0; r < 25; ++r) left += shown.differs(s, r) ? 1 : 0;
        const int moved = c.n > 0 ? c.n : -c.n;
        EXPECT_EQ(left, moved + (c.status_changes ? 1 : 0));
    }
}

TEST(ShownRows, ChangedSpanIsFromTheFirstToTheLastChangedCell) {
    platform::ShownRows shown;
    Screen s = shown_screen(shown);
    int from = -1, to = -1;
    shown.changed_span(s, 3, from, to);
    EXPECT_EQ(from, to);
    s.put(3, 10, {'x', 0x07});
    s.put(3, 20, {s.at(3, 20).ch, 0x4E});  // the colour alone
    shown.changed_span(s, 3, from, to);
    EXPECT_EQ(from, 10);
    EXPECT_EQ(to, 21);
    shown.forget(3);
    shown.changed_span(s, 3, from, to);
    EXPECT_EQ(from, 0);
    EXPECT_EQ(to, platform::kCols);
}

}  // namespace
