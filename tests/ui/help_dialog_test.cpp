/*
 * Drives the help index and topic windows through a scripted keyboard and screen, using small
 * help.dat and help.ndx files in a temporary directory. A typical case writes the files, loads
 * them with help_init() and then calls a function that returns once its windows are closed.
 * Because such a call blocks, keys are queued beforehand or pressed by later() callbacks, which
 * also read the screen while the window is still open. The callback must therefore be set up
 * before the call, and its findings are kept in locals when they are checked afterwards.
 */
#include "ui/help.h"

#include <gtest/gtest.h>

#include "settings/dirs.h"
#include "platform/files.h"
#include "rig/tempdir.h"
#include "ui_fixture.h"

namespace {

namespace sc = platform::scan;

// The index window opens at (2, 18): its list's first line is screen row 5,
// column 22. The topic window opens at (3, 9): first line row 6, column 12.
constexpr int kIndexRow = 5, kIndexCol = 22;
constexpr int kTextRow = 6, kTextCol = 12;

class HelpDialog : public uitest::UiTest {
protected:
    // The window positions go into the live setup before help_apply_setup(), so that the row and
    // column constants above hold. The help directory is saved before it is pointed at the
    // temporary one, because dirs() is shared with other tests.
    void SetUp() override {
        UiTest::SetUp();
        live().dialog_pos[kPosHelpIndex][0] = 2;
        live().dialog_pos[kPosHelpIndex][1] = 18;
        live().dialog_pos[kPosHelpText][0] = 3;
        live().dialog_pos[kPosHelpText][1] = 9;
        help_apply_setup();
        saved_help_ = dirs().help_dir;
        dirs().help_dir = t_.path();
    }
    // Undoes the shared state a test may have changed: the help directory, the installed data
    // directory and the cursor shape.
    void TearDown() override {
        dirs().help_dir = saved_help_;
        platform::set_installed_data_dir("");
        platform::screen().set_cursor_shape(6, 7);  // the fields leave it hidden
        UiTest::TearDown();
    }
    // n topics "Topic i", each with two lines; help.ndx made to match.
    void write_topics(int n, const rig::TempDir& dir) {
        std::string dat, ndx;
        for (int i = 0; i < n; ++i) {
            // Offsets in the index count from 1, hence the + 1. Topic 0 is at 1; its text takes 11
            // + 10 + 5 = 26 bytes, so topic 1 is at 27.
            ndx += "%Topic " + std::to_string(i) + "\n" + std::to_string(dat.size() + 1) + "\n";
            // The underscore marks a heading and is not shown, and .end closes the topic.
            // ReadingATopicShowsItsLines relies on both.
            dat += "_Heading " + std::to_string(i) + "\nbody text\n.end\n";
        }
        dir.write("help.dat", dat);
        dir.write("help.ndx", ndx);
    }
    static bool screen_has(const std::string& text) { return rig::find_row(text) >= 0; }
    rig::TempDir t_;
    std::string saved_help_;
};

TEST_F(HelpDialog, MissingIndexWarnsOnceThenHasNoTopics) {
    bool warned = false, none = false;
    // The warning box waits for a key inside help_init(), so the callback has to be scheduled
    // first; it reads the box and then closes it.
    later(10, [&] {
        warned = screen_has("Help will not be available!");
        rig::press(enter());
    });
    EXPECT_EQ(help_init(), 0);
    EXPECT_TRUE(warned);
    EXPECT_EQ(help_count(), 0);
    later(10, [&] {
        none = screen_has("No help available");
        rig::press(enter());
    });
    help_show("Line Settings");
    EXPECT_TRUE(none);
    rig::press(esc());
    help_show(nullptr);  // the empty index opens and closes
    EXPECT_EQ(wn_open_count(), 0);
}

TEST_F(HelpDialog, IndexIsPositionedOnTheTopic) {
    write_topics(40, t_);
    ASSERT_EQ(help_init(), 1);
    struct Case {
        const char* title;
        int first_shown, cursor;
    } cases[] = {{"Topic 2", 0, 2}, {"Topic 38", 29, 9}, {"Topic 20", 15, 5}, {nullptr, 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title ? c.title : "(index)");
        later(10, [&] {
            EXPECT_EQ(rig::row_text(kIndexRow, kIndexCol, 34),
                      help_index_line("Topic " + std::to_string(c.first_shown)));
            EXPECT_EQ(rig::attr_at(kIndexRow + c.cursor, kIndexCol + 3), attr_focus());
            rig::press(esc());
        });
        help_show(c.title);
    }
    EXPECT_EQ(wn_open_count(), 0);
}

// A dialog's Help button: the topic's text at once, one window; a title the
// index lacks says so.
TEST_F(HelpDialog, HelpButtonShowsTheTopicItself) {
    write_topics(3, t_);
    ASSERT_EQ(help_init(), 1);
    struct Case {
        const char* title;
        const char* shows;
    } cases[] = {{"Topic 2", "Heading 2"}, {"Nowhere", "No help available"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        bool seen = false;
        int windows = 0;
        later(10, [&] {
            seen = screen_has(c.shows);
            windows = wn_open_count();
            rig::press(esc());
        });
        help_show_topic(c.title);  // what the Help buttons call
        EXPECT_TRUE(seen);
        EXPECT_EQ(windows, 1);
        EXPECT_EQ(wn_open_count(), 0);
    }
}

TEST_F(HelpDialog, TitlesMatchExactly) {
    t_.write("help.dat", "x\n.end\n");
    // The first title ends in a blank that belongs to it, and the second differs from the searched
    // "case" by one capital. Both may point at offset 1, since only the titles matter here.
    t_.write("help.ndx", "%Trailing \n1\n%Case\n1\n");
    ASSERT_EQ(help_init(), 1);
    EXPECT_EQ(help_find("Trailing"), -1);
    EXPECT_EQ(help_find("Trailing "), 0);
    EXPECT_EQ(help_find("case"), -1);
    EXPECT_EQ(help_find("Case"), 1);
}

TEST_F(HelpDialog, ReadingATopicShowsItsLines) {
    write_topics(3, t_);
    ASSERT_EQ(help_init(), 1);
    // Down moves from Topic 0 to Topic 1 and Enter opens it, so the callback below finds the topic
    // window already up.
    keys({rig::key(sc::Down), enter()});
    later(10, [&] {
        EXPECT_EQ(rig::row_text(kTextRow, kTextCol, 54), help_text_line({"Heading 1", true}));
        EXPECT_EQ(rig::row_text(kTextRow + 1, kTextCol, 54), help_text_line({"body text", false}));
        // A blank third row shows that the .end line is not displayed and that Topic 2 does not
        // run on into this one.
        EXPECT_EQ(rig::row_text(kTextRow + 2, kTextCol, 54), std::string(54, ' '));
        EXPECT_EQ(rig::attr_at(kTextRow, kTextCol + 3), attr_focus());  // highlighted cursor line
        EXPECT_EQ(rig::attr_at(kTextRow + 1, kTextCol + 3), attr_normal());
        EXPECT_TRUE(screen_has(" Topic 1 "));
        rig::press(esc());
        // Scheduled from inside the first callback, so that it looks at the screen after Esc has
        // closed the topic window.
        later(10, [&] {
            // Back in the index, which keeps the topic chosen.
            EXPECT_EQ(wn_open_count(), 1);
            rig::press(esc());
        });
    });
    help_show(nullptr);
    EXPECT_EQ(wn_open_count(), 0);
}

TEST_F(HelpDialog, OffsetPastTheEndOfTheTextShowsAnEmptyTopic) {
    t_.write("help.dat", "short\n");
    // The text is 6 bytes long, so offset 5000 lies far behind its end. The topic still opens,
    // blank, and needs its own Esc before the one for the index.
    t_.write("help.ndx", "%Far\n5000\n");
    ASSERT_EQ(help_init(), 1);
    rig::press(enter());
    later(10, [&] {
        EXPECT_EQ(rig::row_text(kTextRow, kTextCol, 54), std::string(54, ' '));
        rig::press(esc());
        later(10, [] { rig::press(esc()); });
    });
    help_show(nullptr);
    EXPECT_EQ(wn_open_count(), 0);
}

TEST_F(HelpDialog, SixtyTopicsOfferFiftyOne) {
    write_topics(60, t_);
    ASSERT_EQ(help_init(), 1);
    // The index keeps topics 0 to 50 and drops the rest, so Topic 51 is the first title that
    // cannot be found.
    EXPECT_EQ(help_count(), 51);
    EXPECT_EQ(help_find("Topic 51"), -1);
    keys({rig::key(sc::End)});
    later(10, [&] {
        // After End the last topic stands on the eleventh and last visible row.
        EXPECT_EQ(rig::row_text(kIndexRow + 10, kIndexCol, 34), help_index_line("Topic 50"));
        rig::press(esc());
    });
    help_show(nullptr);
}

TEST_F(HelpDialog, MissingTextOffersTheOtherDrivesCopy) {
    rig::TempDir installed;
    write_topics(2, t_);
    write_topics(2, installed);
    ASSERT_EQ(help_init(), 1);
    // Removed after help_init(), so the index is loaded and the missing text is noticed when a
    // topic is opened.
    std::remove(t_.file("help.dat").c_str());
    platform::set_installed_data_dir(installed.path());
    // Cancel: nothing is shown, the index stays.
    rig::press(enter());
    bool asked = false;
    // Alt-C answers the question, and the nested Esc then closes the index that stayed open.
    later(10, [&] {
        asked = screen_has("Please insert HELP disk in drive b:");
        rig::press(rig::alt('c'));
        later(10, [] { rig::press(esc()); });
    });
    help_show(nullptr);
    EXPECT_TRUE(asked);
    // Ok: the installed copy is read from now on.
    rig::press(enter());
    bool shown = false;
    // Three steps, each scheduled by the one before: Alt-O accepts the other copy, the first Esc
    // closes the topic, the second the index.
    later(10, [&] {
        rig::press(rig::alt('o'));
        later(10, [&] {
            shown = screen_has("Heading 0");
            rig::press(esc());
            later(10, [] { rig::press(esc()); });
        });
    });
    help_show(nullptr);
    EXPECT_TRUE(shown);
    EXPECT_EQ(help_dat_path(), installed.file("help.dat"));
}

TEST_F(HelpDialog, ShippedTopicsOpen) {
    // Replaces the temporary directory from SetUp() with the program's own data; TearDown() puts
    // the old directory back.
    dirs().help_dir = std::string(KX_SOURCE_DIR) + "/data";
    ASSERT_EQ(help_init(), 1);
    for (int n = 0; n < help_count(); ++n) {
        bool has_text = false;
        later(10, [&] {
            has_text = rig::row_text(kTextRow, kTextCol, 54) != std::string(54, ' ');
            rig::press(esc());
        });
        help_topic(n);
        EXPECT_TRUE(has_text) << help_entry(n)->title;
    }
    EXPECT_EQ(ran_dry, 0);
}

}  // namespace
