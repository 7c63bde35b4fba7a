/*
 * Pushes key, Alt and mouse events into a console that has no terminal behind it, then checks what
 * a program polling the flags, key queue and mouse counts would see. Each test makes its own
 * console, so nothing carries over. The order of calls matters: a query can move the state on, so
 * the same question asked twice may get two answers.
 */
#include "platform/console.h"

#include <gtest/gtest.h>

#include "platform/keys.h"

namespace {

using platform::InputEvent;
using platform::kAlt;

TEST(ConsoleModel, LoneAltShowsAltDownThenUp) {
    auto con = platform::make_headless_console();
    con->push_alt_tap();
    EXPECT_FALSE(con->key_waiting());
    // This first look at the flags shows Alt down and makes the release pending; the second look
    // shows Alt up and leaves the queue empty.
    EXPECT_EQ(con->shift_flags() & kAlt, kAlt);
    EXPECT_TRUE(con->alt_release_pending());  // a wait now returns at once
    EXPECT_EQ(con->shift_flags() & kAlt, 0);
    EXPECT_FALSE(con->alt_release_pending());
    EXPECT_TRUE(con->queue_empty());
}

TEST(ConsoleModel, LoneAltDoesNotHoldBackKeys) {
    auto con = platform::make_headless_console();
    con->push_alt_tap();
    con->push_key({'a', 30});
    EXPECT_FALSE(con->alt_release_pending());  // not shown yet: nothing to hurry
    EXPECT_TRUE(con->key_waiting());
    EXPECT_EQ(con->read_key(), (platform::Key{'a', 30}));
    // The tap was dropped in favour of the key behind it, so Alt does not turn up late.
    EXPECT_EQ(con->shift_flags() & kAlt, 0);
    EXPECT_TRUE(con->queue_empty());
}

TEST(ConsoleModel, AltKeyShowsAltWhileWaiting) {
    auto con = platform::make_headless_console();
    con->push_key({0, platform::alt_letter_scan('f')}, true);
    con->push_key({'x', 45});
    // The flags follow the key at the head of the queue: Alt goes once that key is read, though
    // 'x' still waits.
    EXPECT_EQ(con->shift_flags() & kAlt, kAlt);
    con->read_key();
    EXPECT_EQ(con->shift_flags() & kAlt, 0);
}

TEST(ConsoleModel, ShiftReportedWithTheKey) {
    auto con = platform::make_headless_console();
    InputEvent e{InputEvent::KeyPress, {13, 28}, false, 0, 0};
    e.with_shift = true;
    con->push(e);
    EXPECT_EQ(con->shift_flags() & platform::kShiftLeft, platform::kShiftLeft);
    con->read_key();
    EXPECT_EQ(con->shift_flags() & platform::kShiftLeft, 0);
}

TEST(ConsoleModel, ScrollLockIsAToggledState) {
    auto con = platform::make_headless_console();
    EXPECT_EQ(con->shift_flags() & platform::kScrollLock, 0);
    con->toggle_scroll_lock();
    EXPECT_EQ(con->shift_flags() & platform::kScrollLock, platform::kScrollLock);
    con->toggle_scroll_lock();
    EXPECT_EQ(con->shift_flags() & platform::kScrollLock, 0);
}

TEST(ConsoleModel, MouseEventsFeedTheDriverCounts) {
    auto con = platform::make_headless_console();
    // Events take cells, but the counts report pixels, 8 to a cell: column 3, row 4 comes back as
    // 24, 32.
    con->push({InputEvent::MousePress, {}, false, 3, 4});
    con->push({InputEvent::MouseMove, {}, false, 5, 4});
    con->push({InputEvent::MouseRelease, {}, false, 6, 7});
    EXPECT_TRUE(con->queue_empty());
    int x = 0, y = 0;
    EXPECT_EQ(con->mouse_presses(&x, &y), 1);
    EXPECT_EQ(x, 24);
    EXPECT_EQ(y, 32);
    // Asking for the count also clears it.
    EXPECT_EQ(con->mouse_presses(&x, &y), 0);
    EXPECT_EQ(con->mouse_releases(&x, &y), 1);
    EXPECT_EQ(x, 48);
    EXPECT_EQ(y, 56);
    EXPECT_FALSE(con->mouse().left_down);
}

}  // namespace
