/*
 * Checks the window layer against a headless 25 x 80 screen, cell by cell. The fixture paints a
 * known pattern and copies it; most tests then open windows, draw in them, close them and expect
 * the pattern back. Sizes passed to a framed popup describe the inside, so the frame takes one
 * more cell on each side, while text positions count from the inside's top left corner. The last
 * tests cover saved regions and the helpers that write to the screen without a window.
 */
#include "ui/wn.h"

#include <gtest/gtest.h>

#include "rig/rig.h"

namespace {

class Wn : public ::testing::Test {
protected:
    void SetUp() override {
        rig::reset();
        wn_close_all();
        // Sets the corner and line characters that the tests expect as bytes: 218 is \xDA, 196 is
        // \xC4, 179 is \xB3, and so on.
        wn_frame_chars(218, 191, 196, 179, 192, 217);
        // Neighbouring cells always differ, so content restored one row or column off does not
        // pass as correct.
        for (int r = 0; r < 25; ++r)
            for (int c = 0; c < 80; ++c)
                platform::screen().put(r, c, {static_cast<uint8_t>('a' + (r + c) % 26), 0x07});
        before_ = platform::screen();
    }
    void TearDown() override { wn_close_all(); }
    // Compares characters and attributes over the whole screen, but not the cursor.
    bool same_as_before() const {
        for (int r = 0; r < 25; ++r)
            for (int c = 0; c < 80; ++c)
                if (!(platform::screen().at(r, c) == before_.at(r, c))) return false;
        return true;
    }
    platform::Screen before_;
};

TEST_F(Wn, PopupDrawsBorderClearsInsideAndCloseRestores) {
    // An inside of 10 x 4 at row 2, column 3 gives a frame over rows 2 to 7 and columns 3 to 14.
    wn_window* w = wn_popup(0, 2, 3, 10, 4, 0x17, 0x1F);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(rig::row_text(2, 3, 12), "\xDA" + std::string(10, '\xC4') + "\xBF");
    EXPECT_EQ(rig::row_text(3, 3, 12), "\xB3          \xB3");
    EXPECT_EQ(rig::row_text(7, 3, 12), "\xC0" + std::string(10, '\xC4') + "\xD9");
    EXPECT_EQ(rig::attr_at(2, 3), 0x1F);
    EXPECT_EQ(rig::attr_at(4, 5), 0x17);
    EXPECT_EQ(platform::screen().at(3, 2), before_.at(3, 2));
    wn_close(w);
    EXPECT_TRUE(same_as_before());
    EXPECT_EQ(wn_open_count(), 0);
}

TEST_F(Wn, BorderlessWindowUsesWholeRectangle) {
    wn_window* w = wn_popup(kBorderless, 1, 0, 80, 24, 0x07, 0x07);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(rig::row_text(1), std::string(80, ' '));
    EXPECT_EQ(rig::row_text(24), std::string(80, ' '));
    EXPECT_EQ(platform::screen().at(0, 5), before_.at(0, 5));
    // Only columns 78 and 79 remain, so the z is dropped and does not wrap.
    wn_putsa(w, 0, 78, "xyz", 0x70);
    EXPECT_EQ(rig::row_text(1, 78, 2), "xy");
    // Without a border, inside row 3 is screen row 1 + 3 = 4.
    wn_locate(w, 3, 5);
    wn_fixcsr(w);
    EXPECT_EQ(platform::screen().cursor_row, 4);
    EXPECT_EQ(platform::screen().cursor_col, 5);
    wn_close(w);
    EXPECT_TRUE(same_as_before());
}

TEST_F(Wn, PopupThatDoesNotFitFails) {
    // Each case breaks one limit. With a frame, 79 columns need 81, and 4 rows from row 20 need
    // 26. The borderless cases overrun by a single column or row.
    struct Case { int page, row, col, w, h; } cases[] = {
        {0, 0, 0, 79, 5}, {0, 20, 0, 10, 4}, {0, -1, 0, 5, 5}, {0, 0, 0, 0, 3},
        {kBorderless, 1, 1, 80, 24}, {kBorderless, 1, 0, 80, 25},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(wn_popup(c.page, c.row, c.col, c.w, c.h, 7, 7), nullptr)
            << c.row << "," << c.col << " " << c.w << "x" << c.h;
    }
    EXPECT_TRUE(same_as_before());
}

TEST_F(Wn, TextIsClippedToTheInside) {
    wn_window* w = wn_popup(0, 5, 5, 6, 2, 0x07, 0x07);
    // Starting two columns left of the inside loses "ab"; the six columns then show "cdefgh" and
    // the rest is cut at the right border.
    wn_putsa(w, 0, -2, "abcdefghij", 0x70);
    EXPECT_EQ(rig::row_text(6, 5, 8), "\xB3" "cdefgh\xB3");
    wn_putsa(w, 2, 0, "zzz", 0x70);   // below the inside
    wn_putsa(w, -1, 0, "zzz", 0x70);  // on the border row
    // Inside columns run from 0 to 5, so column 6 is the right border and must stay intact.
    wn_putca(w, 1, 6, 'Q', 0x70);
    EXPECT_EQ(rig::row_text(5, 5, 8), "\xDA" + std::string(6, '\xC4') + "\xBF");
    EXPECT_EQ(rig::row_text(8, 5, 8), "\xC0" + std::string(6, '\xC4') + "\xD9");
    EXPECT_EQ(rig::row_text(7, 5, 8), "\xB3      \xB3");
    wn_close(w);
    EXPECT_TRUE(same_as_before());
}

TEST_F(Wn, TitleIsCentredInTheTopBorder) {
    wn_window* w = wn_popup(0, 0, 0, 10, 1, 7, 7);
    // Four characters in ten columns leave three on each side; after the corner, the title starts
    // at column 4.
    wn_titlea(w, " Ab ", 0x1E);
    EXPECT_EQ(rig::row_text(0, 0, 12), "\xDA\xC4\xC4\xC4 Ab \xC4\xC4\xC4\xBF");
    EXPECT_EQ(rig::attr_at(0, 4), 0x1E);
    wn_titlea(w, "a title far too long", 0x1E);
    EXPECT_EQ(rig::row_text(0, 0, 12), "\xDA" "a title fa\xBF");
}

TEST_F(Wn, ClosingOutOfOrderLeavesTheScreenAsInOrder) {
    wn_window* a = wn_popup(0, 2, 2, 20, 6, 0x17, 0x17);
    wn_putsa(a, 0, 0, "AAAAAAAAAAAAAAAAAAAA", 0x17);
    wn_window* b = wn_popup(0, 4, 10, 20, 6, 0x27, 0x27);
    wn_putsa(b, 0, 0, "BBBB", 0x27);
    platform::Screen with_b = platform::screen();
    // The windows overlap, so what b will put back must change when a closes. If b kept its old
    // background, closing it would bring part of a back.
    wn_close(a);  // b stays on top, unchanged
    for (int r = 4; r < 12; ++r)
        for (int c = 10; c < 32; ++c) EXPECT_EQ(platform::screen().at(r, c), with_b.at(r, c));
    wn_close(b);
    EXPECT_TRUE(same_as_before());
}

TEST_F(Wn, MoveCarriesContentsAndRestoresWhatItUncovers) {
    wn_window* w = wn_popup(0, 3, 3, 8, 2, 0x17, 0x17);
    wn_putsa(w, 0, 0, "hello", 0x17);
    EXPECT_TRUE(wn_move(w, 4, 5));
    EXPECT_EQ(rig::row_text(5, 6, 5), "hello");
    EXPECT_EQ(platform::screen().at(3, 3), before_.at(3, 3));
    // Row 22 plus two inside rows and two border rows makes 26, one too many. A refused move must
    // leave the window's position alone.
    EXPECT_FALSE(wn_move(w, 22, 5));  // the bottom border would leave the screen
    EXPECT_EQ(w->row, 4);
    wn_close(w);
    EXPECT_TRUE(same_as_before());
}

TEST_F(Wn, DelrowMovesRowsUpAndClearsTheLast) {
    wn_window* w = wn_popup(0, 0, 0, 5, 3, 0x07, 0x07);
    wn_putsa(w, 0, 0, "one", 7);
    wn_putsa(w, 1, 0, "two", 7);
    wn_putsa(w, 2, 0, "three", 7);
    // Rows below the deleted one move up and the last becomes blank, all within the inside; the
    // side borders do not scroll.
    wn_delrow(w, 0);
    EXPECT_EQ(rig::row_text(1, 1, 5), "two  ");
    EXPECT_EQ(rig::row_text(2, 1, 5), "three");
    EXPECT_EQ(rig::row_text(3, 1, 5), "     ");
    EXPECT_EQ(rig::row_text(3, 0, 1), "\xB3");
}

TEST_F(Wn, GrabRestoreAndBeginEnd) {
    wn_begin();
    wn_region* g = wn_grab(0, 0, 80, 25);
    ASSERT_NE(g, nullptr);
    // Wipes the whole screen, so the match that follows can come only from the grabbed region.
    platform::screen().fill({' ', 7});
    wn_restore(g);
    EXPECT_TRUE(same_as_before());
    bios_set_cursor(3, 4);
    bios_hide_cursor();
    platform::screen().fill({'x', 7});
    wn_end();
    EXPECT_TRUE(same_as_before());
}

TEST_F(Wn, DirectHelpersClipAndScroll) {
    // Ten characters are asked for but five columns remain; the surplus must not run on into row
    // 1.
    bios_write_n(0, 75, 'Z', 0x70, 10);
    EXPECT_EQ(rig::row_text(0, 75, 5), "ZZZZZ");
    EXPECT_EQ(platform::screen().at(1, 0), before_.at(1, 0));
    // A positive count scrolls up, here within rows 1 to 3 and columns 0 to 9. Column 10 is
    // checked because it lies just outside.
    bios_scroll(1, 0, 3, 9, 1, 0x07);
    EXPECT_EQ(platform::screen().at(1, 0), before_.at(2, 0));
    EXPECT_EQ(platform::screen().at(1, 10), before_.at(1, 10));
    EXPECT_EQ(rig::row_text(3, 0, 10), "          ");
    // Scrolling back down blanks row 1 and returns the original row 2 to its place, since the
    // first scroll had moved it to row 1.
    bios_scroll(1, 0, 3, 9, -1, 0x07);
    EXPECT_EQ(rig::row_text(1, 0, 10), "          ");
    EXPECT_EQ(platform::screen().at(2, 0), before_.at(2, 0));
    bios_hide_cursor();
    EXPECT_TRUE(platform::screen().cursor_hidden());
    bios_show_cursor();
    EXPECT_FALSE(platform::screen().cursor_hidden());
}

}  // namespace
