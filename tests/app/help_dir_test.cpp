/*
 * Checks where find_help_dir looks for the help files, using a start directory, a user directory
 * under XDG_DATA_HOME and an installed directory that the fixture makes afresh for each test.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include "app/help_dir.h"
#include "platform/files.h"
#include "rig/tempdir.h"

namespace {

class HelpDir : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("XDG_DATA_HOME", (home.path() + "/xdg").c_str(), 1);
        platform::set_installed_data_dir(installed.path());
        // A successful lookup can change the process's working directory, as the copy test shows.
        // TearDown puts the old one back before the TempDir members are destroyed.
        saved_cwd = platform::current_dir();
    }
    void TearDown() override {
        platform::set_installed_data_dir("");
        platform::change_dir(saved_cwd);
    }
    rig::TempDir start, home, installed;
    std::string saved_cwd;
};

TEST_F(HelpDir, CurrentDirectoryFirstIgnoringCase) {
    // Both directories hold the file, so the result proves precedence as well as the match on a
    // differently cased name.
    start.write("Help.Dat", "x");
    installed.write("help.dat", "y");
    EXPECT_EQ(find_help_dir(start.path()), start.path());
}

TEST_F(HelpDir, InstalledFilesAreCopiedToTheUserDirectory) {
    installed.write("help.dat", "text");
    installed.write("help.ndx", "index");
    std::string dir = find_help_dir(start.path());
    EXPECT_EQ(dir, home.path() + "/xdg/korvex");
    EXPECT_EQ(home.read("xdg/korvex/help.ndx"), "index");
    EXPECT_EQ(platform::current_dir(), dir);
    // A second start finds the user's copy and keeps the user's changes.
    home.write("xdg/korvex/help.ndx", "edited");
    EXPECT_EQ(find_help_dir(start.path()), dir);
    // Had the second call copied again, this would read "index".
    EXPECT_EQ(home.read("xdg/korvex/help.ndx"), "edited");
}

TEST_F(HelpDir, NowhereGivesTheNotice) {
    testing::internal::CaptureStdout();
    EXPECT_EQ(find_help_dir(start.path()), "");
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out,
              "\nNot able to locate Help files.\nPlease insert Korvex diskette #2 into\n"
              "drive A: and start again.\n");
}

}  // namespace
