/*
 * Drives a TermScreen over the program's 25-row cell screen and checks cells, attributes and
 * cursor after output, moves, erases and scrolls. Rows and columns are screen positions from 0,
 * with the terminal area normally on rows 1 to 24 and row 0 left alone. Most checks first fill
 * each row with its own letter, so a scroll or a stray write shows as a wrong letter. The fixture
 * must prepare the cells before init, because init reads its attribute from them. Cases in a table
 * share one screen, so each sets the state it depends on.
 */
#include "term/term_screen.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/console.h"
#include "rig/rig.h"

namespace {

using Cursor = CursorPos;

// Row r holds the letter 'A' + r, so row 1 is B, row 5 is F and row 24 is Y. Row 0 is filled too,
// which lets a test see that it stayed untouched.
void mark_rows() {
    for (int r = 0; r < 25; ++r)
        for (int c = 0; c < 80; ++c)
            platform::screen().put(r, c, {static_cast<uint8_t>('A' + r), 0x07});
}

class Scr : public ::testing::Test {
protected:
    // The cell on row 23 has to be written between the reset and init: the reset would wipe it,
    // and init takes both the current and the default attribute, here 0x1E, from it.
    void SetUp() override {
        rig::reset();
        platform::screen().put(23, 0, {' ', 0x1E});
        screen.init();
    }
    Cursor cursor() const { return screen.cursor(); }
    TermScreen screen{platform::screen()};
};

TEST_F(Scr, InitTakesAttributeFromRow23AndWholeArea) {
    EXPECT_EQ(screen.attr(), 0x1E);
    EXPECT_EQ(screen.default_attr(), 0x1E);
    EXPECT_EQ(screen.region(), (RowSpan{1, 24}));
    EXPECT_EQ(screen.area(), (RowSpan{1, 24}));
    EXPECT_EQ(screen.display_kind(), 2);
}

// TTY output: start position, region, bytes, where the cursor ends, and
// which rows were scrolled (the top row of the marked screen after it).
struct TtyCase {
    const char* name;
    Cursor start;
    int top, bottom;
    std::string bytes;
    Cursor end;
    char row1_after;  // letter on row 1 afterwards ('B' + shift when scrolled)
    char row5_after;
};

TEST_F(Scr, TtyControlsAndWrap) {
    // The two letters tell which rows scrolled. A scroll of the whole area turns row 1 from B to C
    // and row 5 from F to G; a scroll of region 5 to 20 changes row 5 alone. A line feed scrolls
    // just on the region's bottom row; below the region it moves down and stops at row 24.
    const TtyCase cases[] = {
        {"wrap at column 79", {3, 79}, 1, 24, "x", {4, 0}, 'B', 'F'},
        {"wrap on row 24 scrolls", {24, 79}, 1, 24, "x", {24, 0}, 'C', 'G'},
        {"LF at region bottom scrolls region", {20, 7}, 5, 20, "\n", {20, 7}, 'B', 'G'},
        {"LF on row 24 below region stays", {24, 3}, 5, 20, "\n", {24, 3}, 'B', 'F'},
        {"LF inside region moves", {10, 3}, 5, 20, "\n", {11, 3}, 'B', 'F'},
        {"LF below region moves down", {22, 3}, 5, 20, "\n", {23, 3}, 'B', 'F'},
        {"BS at column 0 row 5", {5, 0}, 1, 24, "\b", {4, 79}, 'B', 'F'},
        {"BS at column 0 row 1 stays", {1, 0}, 1, 24, "\b", {1, 0}, 'B', 'F'},
        {"BS moves left, erases nothing", {5, 9}, 1, 24, "\b", {5, 8}, 'B', 'F'},
        {"CR to column 0", {7, 40}, 1, 24, "\r", {7, 0}, 'B', 'F'},
        {"BEL writes nothing", {7, 40}, 1, 24, "\a", {7, 40}, 'B', 'F'},
        {"TAB is a character", {7, 40}, 1, 24, "\t", {7, 41}, 'B', 'F'},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        // Earlier cases may have scrolled the rows, so the letters are laid down afresh.
        mark_rows();
        screen.set_region(tc.top, tc.bottom);
        screen.set_cursor(tc.start.row, tc.start.col);
        // The wrap is immediate: a character put in column 79 already leaves the cursor in column
        // 0 of the next row, without waiting for another character.
        for (char b : tc.bytes) screen.putc(static_cast<uint8_t>(b));
        EXPECT_EQ(cursor(), tc.end);
        EXPECT_EQ(platform::screen().at(1, 0).ch, tc.row1_after);
        EXPECT_EQ(platform::screen().at(5, 0).ch, tc.row5_after);
    }
}

TEST_F(Scr, WrapWritesColumn79AndScrolledRowIsBlankInCurrentAttr) {
    mark_rows();
    screen.set_attr(0x4F);
    screen.set_cursor(24, 79);
    screen.putc('z');
    // The z was written on row 24 and the scroll it caused carried it up to row 23, with its
    // attribute.
    EXPECT_EQ(platform::screen().at(23, 79), (platform::Cell{'z', 0x4F}));
    EXPECT_EQ(rig::row_text(24), std::string(80, ' '));
    EXPECT_EQ(rig::attr_at(24, 10), 0x4F);
    EXPECT_EQ(rig::row_text(0)[0], 'A');  // row 0 never scrolls
}

TEST_F(Scr, BelBeeps) {
    // The bell count runs on across tests, so just the difference counts.
    int before = platform::console().bells();
    screen.putc(7);
    EXPECT_EQ(platform::console().bells(), before + 1);
}

TEST_F(Scr, PutsShowsControlsAsCharactersAndPutRawStays) {
    screen.set_cursor(2, 0);
    screen.puts("a\rb");
    EXPECT_EQ(rig::row_text(2, 0, 3), "a\rb");
    EXPECT_EQ(cursor(), (Cursor{2, 3}));
    // put_raw writes the cell under the cursor without advancing, so the x from put_text replaces
    // the Q. Unlike puts, put_text obeys CR and LF, which brings y to row 3, column 0.
    screen.put_raw('Q');
    EXPECT_EQ(cursor(), (Cursor{2, 3}));
    EXPECT_EQ(rig::row_text(2, 3, 1), "Q");
    screen.put_text("x\r\ny");
    EXPECT_EQ(rig::row_text(2, 3, 1), "x");
    EXPECT_EQ(rig::row_text(3, 0, 1), "y");
}

TEST_F(Scr, CursorToClampsAndCountsFromOrigin) {
    // Positions count from 1, and 0 or less is taken as the first. Origin 1 adds the region's top
    // less one: row 1 becomes 1 + 2 = 3. The limit is the area, not the region, so row 30 ends on
    // 24 and not on 20. The 1 << 30 case needs the sum to stay within int before it is clamped.
    struct {
        int row, col, origin;
        Cursor end;
    } cases[] = {
        {0, 0, 0, {1, 0}},   {99, 99, 0, {24, 79}}, {5, 10, 0, {5, 9}},
        {1, 1, 1, {3, 0}},   {30, 1, 1, {24, 0}},   {-5, -5, 0, {1, 0}},
        {1 << 30, 1 << 30, 1, {24, 79}},
    };
    screen.set_region(3, 20);
    for (const auto& tc : cases) {
        SCOPED_TRACE(testing::Message() << tc.row << "," << tc.col << " origin " << tc.origin);
        screen.cursor_to(tc.row, tc.col, tc.origin);
        EXPECT_EQ(cursor(), tc.end);
    }
}

TEST_F(Scr, RelativeMovesStopAtRegionAndEdges) {
    screen.set_region(5, 20);
    // A count of 0 moves one step. The region's edge stops a move that starts inside the region;
    // one that starts above or below it can go on to row 1 or row 24.
    struct {
        Cursor start;
        std::function<void(TermScreen&)> move;
        Cursor end;
    } cases[] = {
        {{10, 10}, [](TermScreen& t) { t.cursor_up(0); }, {9, 10}},
        {{10, 10}, [](TermScreen& t) { t.cursor_up(99); }, {5, 10}},
        {{3, 10}, [](TermScreen& t) { t.cursor_up(1); }, {2, 10}},     // above the region: to row 1
        {{3, 10}, [](TermScreen& t) { t.cursor_up(9); }, {1, 10}},
        {{10, 10}, [](TermScreen& t) { t.cursor_down(99); }, {20, 10}},
        {{22, 10}, [](TermScreen& t) { t.cursor_down(9); }, {24, 10}},  // below the region
        {{10, 10}, [](TermScreen& t) { t.cursor_right(99); }, {10, 79}},
        {{10, 10}, [](TermScreen& t) { t.cursor_left(99); }, {10, 0}},
        {{10, 10}, [](TermScreen& t) { t.cursor_left(0); }, {10, 9}},
    };
    for (const auto& tc : cases) {
        screen.set_cursor(tc.start.row, tc.start.col);
        tc.move(screen);
        EXPECT_EQ(cursor(), tc.end) << "from " << tc.start.row << "," << tc.start.col;
    }
}

TEST_F(Scr, EraseUsesDefaultAttrAndKeepsCursorAndAttr) {
    // The spans include both ends, and the cursor's own cell is blanked by erases in either
    // direction. The current attribute is set to 0x70 to prove that blanks take the default 0x1E
    // instead.
    struct {
        const char* name;
        std::function<void(TermScreen&)> erase;
        int first_row, first_col, last_row, last_col;  // blanked span
    } cases[] = {
        {"eol", &TermScreen::erase_eol, 10, 20, 10, 79},
        {"bol", &TermScreen::erase_bol, 10, 0, 10, 20},
        {"line", &TermScreen::erase_line, 10, 0, 10, 79},
        {"eos", &TermScreen::erase_eos, 10, 20, 24, 79},
        {"bos", &TermScreen::erase_bos, 1, 0, 10, 20},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        mark_rows();
        screen.set_attr(0x70);
        screen.set_cursor(10, 20);
        tc.erase(screen);
        EXPECT_EQ(cursor(), (Cursor{10, 20}));
        EXPECT_EQ(screen.attr(), 0x70);
        for (int r = 0; r < 25; ++r)
            for (int c = 0; c < 80; ++c) {
                // Counting cells row by row makes a span of several rows one range: eol from row
                // 10, column 20 covers 820 to 879, and bos covers 80 to 820, which leaves row 0
                // out.
                int at = r * 80 + c;
                bool in = at >= tc.first_row * 80 + tc.first_col &&
                          at <= tc.last_row * 80 + tc.last_col;
                auto cell = platform::screen().at(r, c);
                if (in) {
                    // ASSERT ends the test at the first wrong cell, where EXPECT could report up
                    // to 2000 of them.
                    ASSERT_EQ(cell, (platform::Cell{' ', 0x1E})) << r << "," << c;
                } else {
                    ASSERT_EQ(cell.ch, 'A' + r) << r << "," << c;
                }
            }
    }
}

// The last cell is where ordinary output would wrap and scroll; the X still on row 23 shows that
// erasing does not go that way.
TEST_F(Scr, EraseEosAtLastCellBlanksOneCellAndDoesNotScroll) {
    mark_rows();
    screen.set_cursor(24, 79);
    screen.erase_eos();
    EXPECT_EQ(rig::row_text(24), std::string(79, 'Y') + " ");
    EXPECT_EQ(rig::row_text(23), std::string(80, 'X'));
    EXPECT_EQ(cursor(), (Cursor{24, 79}));
}

TEST_F(Scr, ScrollAndClearArea) {
    mark_rows();
    screen.set_region(5, 7);
    screen.scroll_up();
    // Rows 5 to 7 start as F, G, H. Scrolling up loses F and blanks row 7; scrolling down moves G
    // and H back but cannot restore F, so row 5 is blank.
    EXPECT_EQ(rig::row_text(5, 0, 1) + rig::row_text(6, 0, 1) + rig::row_text(7, 0, 1), "GH ");
    screen.scroll_down();
    EXPECT_EQ(rig::row_text(5, 0, 1) + rig::row_text(6, 0, 1) + rig::row_text(7, 0, 1), " GH");
    EXPECT_EQ(rig::row_text(8, 0, 1), "I");
    // The area is separate from the region and is cleared in the current attribute, unlike the
    // erases. The cursor stands outside the area and must not be pulled into it.
    screen.set_area(2, 3);
    screen.set_attr(0x21);
    screen.set_cursor(9, 9);
    screen.clear_area();
    EXPECT_EQ(rig::row_text(1, 0, 1) + rig::row_text(2, 0, 1) + rig::row_text(3, 0, 1) +
                  rig::row_text(4, 0, 1),
              "B  E");
    EXPECT_EQ(rig::attr_at(3, 5), 0x21);
    EXPECT_EQ(cursor(), (Cursor{9, 9}));
}

TEST_F(Scr, Attributes) {
    screen.set_default_attr(0x17);
    // Bit 7 is blink, bits 4 to 6 the background, bit 3 bold and bits 0 to 2 the foreground.
    // Reverse swaps the two three-bit colours: 0x9C has background 1 and foreground 4, giving
    // 0xC9. Colours 12 on 9 keep just three background bits, so 9 becomes 1, and the blink bit
    // stays: 0x9C.
    struct {
        const char* name;
        bool mono;
        uint8_t start;
        std::function<void(TermScreen&)> op;
        uint8_t end;
    } cases[] = {
        {"bold", false, 0x17, &TermScreen::bold_on, 0x1F},
        {"blink", false, 0x17, &TermScreen::blink_on, 0x97},
        {"reverse keeps 3 and 7", false, 0x9C, &TermScreen::reverse, 0xC9},
        {"underline colour", false, 0x9F, &TermScreen::underline_on, 0x9C},
        {"underline mono", true, 0xF7, &TermScreen::underline_on, 0x81},
        {"colours keep blink", false, 0x97, [](TermScreen& t) { t.set_colors(12, 9); }, 0x9C},
        {"colours ignored on mono", true, 0x07, [](TermScreen& t) { t.set_colors(4, 1); }, 0x07},
        {"normal", false, 0xFF, &TermScreen::attr_normal, 0x17},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        screen.set_monochrome(tc.mono);
        screen.set_attr(tc.start);
        tc.op(screen);
        EXPECT_EQ(screen.attr(), tc.end);
    }
    screen.set_monochrome(true);
    EXPECT_EQ(screen.display_kind(), 0);
}

TEST_F(Scr, UnderlineThenNormalGivesDefault) {
    screen.set_underline_color(2);
    screen.underline_on();
    // The underline colour replaces the three foreground bits: 0x1E becomes 0x1A, with background
    // 1 and bit 3 still set.
    EXPECT_EQ(screen.attr(), 0x1A);
    screen.bold_on();
    screen.attr_normal();
    EXPECT_EQ(screen.attr(), 0x1E);
}

}  // namespace
