/*
 * Runs the dialog for choosing one file or a directory against a small temporary tree, in its
 * old-file, new-file and path modes. Keys are queued before fsel_file, which returns 1 for a
 * choice and 0 after Esc; callbacks set with later() look at the screen or answer message boxes
 * while it is open. The results are the chosen name, the working directory and the kept pattern. A
 * run that stays open after its keys needs a final Esc or Ok, or it would not return.
 */
#include "ui/fsel.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "fsel_fixture.h"
#include "ui/help.h"

namespace {

namespace sc = platform::scan;

// The window opens at (2, 10): its inside starts at screen row 3, column 11.
constexpr int kTop = 3, kLeft = 11;

class FselDialog : public uitest::FselTest {
protected:
    // The base SetUp comes first because it sets root_, which fresh_file_dialog() uses. The two
    // files have sizes 1 and 2, and the listing tests expect these numbers in the size column.
    void SetUp() override {
        FselTest::SetUp();
        mkdir(t_.file("sub").c_str(), 0700);
        mkdir(t_.file("data").c_str(), 0700);
        t_.write("a.txt", "a");
        t_.write("b.c", "bb");
        fresh_file_dialog();
        dirs().help_dir = t_.file("data");
        live().dialog_pos[kPosHelpIndex][0] = 2;
        live().dialog_pos[kPosHelpIndex][1] = 18;
        help_apply_setup();
    }
    static void type(const std::string& s) { rig::type(s); }
    // Text of list line i (screen row of the first line: inside row 6).
    static std::string list_line(int i) { return rig::row_text(kTop + 6 + i, kLeft + 7, 25); }
    std::string name_;
};

// A choice hands back the bare name, while the full path is kept in fsel_last_path() and the
// pattern stays as it was. In the second run four Downs go from ".." at index 0 to "b.c" at index
// 4.
TEST_F(FselDialog, ExistingFileByNameOrFromTheList) {
    type("a.txt");
    rig::press(enter());
    EXPECT_EQ(fsel_file(kFselOldFile, name_, " Print File ", "Print File"), 1);
    EXPECT_EQ(name_, "a.txt");
    EXPECT_EQ(platform::current_dir(), root_);
    EXPECT_EQ(fsel_last_path(), root_ + "/a.txt");
    EXPECT_EQ(fsel_state().pattern, "*.*");
    EXPECT_EQ(wn_open_count(), 0);

    // Tab to the list: "..", "data", "sub", "a.txt", "b.c".
    keys({tab(), rig::key(sc::Down), rig::key(sc::Down), rig::key(sc::Down), rig::key(sc::Down),
          enter()});
    EXPECT_EQ(fsel_file(kFselOldFile, name_, " Print File ", "Print File"), 1);
    EXPECT_EQ(name_, "b.c");
}

// Names are typed and shown in PC characters, where \x82 is an accented e, but returned as the
// bytes on disk. A name that is not UTF-8 shows "?", yet choosing its line still returns the
// original \xFF. A long name is cut to 13 characters, the last being "~".
TEST_F(FselDialog, NamesWithSpacesAndNonAsciiCharacters) {
    const std::string ete = "\xC3\xA9t\xC3\xA9 d'hiver.txt";  // UTF-8 on disk
    t_.write(ete, "x");
    t_.write("raw\xFF.txt", "x");  // not UTF-8: shown with "?", chosen from the list
    type("\x82t\x82 d'hiver.txt");  // typed as PC characters
    rig::press(enter());
    EXPECT_EQ(fsel_file(kFselOldFile, name_, " Print File ", "Print File"), 1);
    EXPECT_EQ(name_, ete);
    // "..", "data", "sub", "a.txt", "b.c", "raw?.txt", the accented name.
    keys({tab()});
    for (int i = 0; i < 5; ++i) rig::press(rig::key(sc::Down));
    later(10, [&] {
        EXPECT_EQ(list_line(5), "  raw?     txt        1  ");
        EXPECT_EQ(list_line(6).substr(0, 15), "  \x82t\x82 d'hiver.~");
        rig::press(enter());
    });
    EXPECT_EQ(fsel_file(kFselOldFile, name_, " Print File ", "Print File"), 1);
    EXPECT_EQ(name_, "raw\xFF.txt");
}

TEST_F(FselDialog, ListingAndPathAreDrawn) {
    later(10, [&] {
        EXPECT_EQ(list_line(0), "  ..           <DIR>     ");
        EXPECT_EQ(list_line(1), "  data         <DIR>     ");
        EXPECT_EQ(list_line(3), "  a        txt        1  ");
        EXPECT_EQ(rig::row_text(kTop + 1, kLeft + 16, 40), fsel_path_text(root_));
        EXPECT_TRUE(screen_has("Select a path and a file name"));
        EXPECT_TRUE(screen_has(" bytes free"));
        // Files cannot be picked in the path mode: drawn disabled.
        rig::press(esc());
    });
    EXPECT_EQ(fsel_file(kFselOldFile, name_, " Print File ", "Print File"), 0);
    later(10, [&] {
        EXPECT_EQ(rig::attr_at(kTop + 6 + 3, kLeft + 9), attr_disabled());
        EXPECT_EQ(rig::attr_at(kTop + 6 + 1, kLeft + 9), attr_normal());
        rig::press(esc());
    });
    EXPECT_EQ(fsel_file(kFselPath, name_, " Xmodem Receive ", "Send/Receive File"), 0);
}

TEST_F(FselDialog, RootHasNoParentLine) {
    dirs().work_dir = "/";
    later(10, [&] {
        EXPECT_NE(list_line(0).substr(0, 4), "  ..");
        rig::press(esc());
    });
    fsel_file(kFselPath, name_, " Ymodem Receive ", "Send/Receive File");
}

TEST_F(FselDialog, NewFileAsksBeforeOverwriting) {
    type("a.txt");
    rig::press(enter());
    later(10, [&] {
        EXPECT_TRUE(screen_has("File exists, overwrite?"));
        // Answering No only closes the question and leaves the file dialog open. The nested
        // later() sends Esc once the question is gone, so that it reaches the file dialog.
        rig::press(enter());  // Cancel has the focus: No
        later(10, [&] { rig::press(esc()); });
    });
    EXPECT_EQ(fsel_file(kFselNewFile, name_, " Capture Text ", "Capture Text"), 0);

    type("a.txt");
    rig::press(enter());
    later(10, [&] { rig::press(rig::alt('o')); });
    EXPECT_EQ(fsel_file(kFselNewFile, name_, " Capture Text ", "Capture Text"), 1);
    EXPECT_EQ(name_, "a.txt");
}

// The directory part of a typed name becomes the working directory, and only the last part is
// returned. No such file exists, so no overwrite question comes up.
TEST_F(FselDialog, NewNames) {
    type("sub/new file.txt");
    rig::press(enter());
    EXPECT_EQ(fsel_file(kFselNewFile, name_, " ASCII Receive ", "Send/Receive File"), 1);
    EXPECT_EQ(name_, "new file.txt");
    EXPECT_EQ(dirs().work_dir, root_ + "/sub");
    EXPECT_EQ(platform::current_dir(), root_ + "/sub");
    EXPECT_EQ(fsel_state().pattern, "*.*");
}

TEST_F(FselDialog, RefusedNamesSayTheyDoNotExist) {
    for (const char* typed : {"a+b.txt", "sub\\x.txt", "nosuch/x.txt"}) {
        SCOPED_TRACE(typed);
        type(typed);
        rig::press(enter());
        // Set inside the callback and checked after the run, so the test also fails if the
        // callback never ran.
        bool seen = false;
        later(10, [&] {
            seen = screen_has("File name and/or path does not exist.");
            rig::press(enter());
            later(10, [&] { rig::press(esc()); });
        });
        EXPECT_EQ(fsel_file(kFselNewFile, name_, " Capture Text ", "Capture Text"), 0);
        EXPECT_TRUE(seen);
        EXPECT_EQ(dirs().work_dir, root_);
        EXPECT_EQ(fsel_state().pattern, "*.*");
    }
}

// Enter on a directory name goes into it and keeps the dialog open, so Alt+O is needed to accept.
// The second run starts in "sub", where the first one left the working directory.
TEST_F(FselDialog, PathModeEntersDirectoriesAndReturnsThePath) {
    type("sub");
    rig::press(enter());
    rig::press(rig::alt('o'));
    EXPECT_EQ(fsel_file(kFselPath, name_, " Ymodem Receive ", "Send/Receive File"), 1);
    EXPECT_EQ(dirs().work_dir, root_ + "/sub");
    // "*.*" typed in the path mode takes the current path at once.
    type("..");
    rig::press(enter());
    type("*.*");
    rig::press(enter());
    EXPECT_EQ(fsel_file(kFselPath, name_, " Ymodem Receive ", "Send/Receive File"), 1);
    EXPECT_EQ(dirs().work_dir, root_);
}

TEST_F(FselDialog, EnterOnAFileLineBeepsWhereFilesCannotBePicked) {
    int bells = platform::console().bells();
    keys({tab(), rig::key(sc::Down), rig::key(sc::Down), rig::key(sc::Down), enter(), esc()});
    EXPECT_EQ(fsel_file(kFselNewFile, name_, " Capture Text ", "Capture Text"), 0);
    EXPECT_EQ(platform::console().bells(), bells + 1);
}

// Esc cancels the choice but not the pattern entered before it. On the next call the pattern
// filters files only: the three directory lines remain and "b.c" follows at index 3.
TEST_F(FselDialog, PatternIsKeptBetweenCalls) {
    type("*.c");
    rig::press(enter());
    rig::press(esc());
    EXPECT_EQ(fsel_file(kFselOldFile, name_, " Print File ", "Print File"), 0);
    EXPECT_EQ(fsel_state().pattern, "*.c");
    later(10, [&] {
        EXPECT_EQ(list_line(3), "  b        c          2  ");
        EXPECT_EQ(list_line(4), std::string(25, ' '));
        EXPECT_EQ(rig::row_text(kTop + 3, kLeft + 14, 3), "*.c");
        rig::press(esc());
    });
    EXPECT_EQ(fsel_file(kFselOldFile, name_, " Print File ", "Print File"), 0);
}

// Two messages come one after the other, so two Enters are needed before Esc can reach the file
// dialog.
TEST_F(FselDialog, UnknownDriveLetter) {
    type("q:");
    rig::press(enter());
    bool seen = false;
    later(10, [&] {
        seen = screen_has("Invalid Drive");
        rig::press(enter());
        later(20, [&] {
            rig::press(enter());  // then "does not exist"
            later(10, [&] { rig::press(esc()); });
        });
    });
    EXPECT_EQ(fsel_file(kFselOldFile, name_, " Print File ", "Print File"), 0);
    EXPECT_TRUE(seen);
    EXPECT_EQ(dirs().work_dir, root_);
}

// A missing working directory is replaced by the help directory if that exists. In the second run
// both are missing, and the result is root_, the nearest existing parent of both.
TEST_F(FselDialog, VanishedWorkDirectoryFallsBackToTheHelpDirectory) {
    dirs().work_dir = root_ + "/gone";
    rig::press(esc());
    EXPECT_EQ(fsel_file(kFselPath, name_, " Ymodem Receive ", "Send/Receive File"), 0);
    EXPECT_EQ(dirs().work_dir, root_ + "/data");
    dirs().work_dir = root_ + "/gone/deeper";
    dirs().help_dir = root_ + "/gone";
    rig::press(esc());
    fsel_file(kFselPath, name_, " Ymodem Receive ", "Send/Receive File");
    EXPECT_EQ(dirs().work_dir, root_);
}

TEST_F(FselDialog, KermitSendTakesAPatternAsTheName) {
    // With this set, "*.c" is returned as the name instead of filtering the list. It has to be set
    // again before each call that needs it.
    fsel_set_wildcards_are_names();
    type("*.c");
    rig::press(enter());
    EXPECT_EQ(fsel_file(kFselOldFile, name_, " SuperKermit/Kermit Send ", "Send/Receive File"), 1);
    EXPECT_EQ(name_, "*.c");
    EXPECT_FALSE(fsel_state().wildcards_are_names);  // for one call only
}

TEST_F(FselDialog, HelpButtonShowsItsTopic) {
    std::string src = std::string(KX_SOURCE_DIR) + "/data/";
    dirs().help_dir = src;
    // The topics are loaded from the source tree's data directory, because the temporary one is
    // empty. A negative help_find would mean the topic is absent, so the test stops before opening
    // the dialog.
    ASSERT_EQ(help_init(), 1);
    dirs().help_dir = t_.file("data");
    ASSERT_GE(help_find("Print File"), 0);
    bool seen = false;
    rig::press(rig::alt('h'));
    later(10, [&] {
        // The topic's own text, not the index: one Esc leads back.
        seen = screen_has("File > Print File... sends a file to the printer");
        rig::press(esc());
        later(10, [&] { rig::press(esc()); });
    });
    EXPECT_EQ(fsel_file(kFselOldFile, name_, " Print File ", "Print File"), 0);
    EXPECT_TRUE(seen);
    EXPECT_EQ(wn_open_count(), 0);
}

}  // namespace
