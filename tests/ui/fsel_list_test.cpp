/*
 * Checks how a directory is scanned into the listing of the file dialog, and how entries and paths
 * become text of fixed width. The scan tests call fsel_scan with a pattern and inspect the vector
 * it fills; it returns 0 or an errno value. They pin the order (the parent entry, directories,
 * then matching files), the cap of 600 entries and the parent entry that stays when a directory
 * cannot be read. The layout tests at the end need no files.
 */
#include "ui/fsel_list.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "rig/tempdir.h"

namespace {

// The slash added to directories lets one comparison check kind, name and order.
std::vector<std::string> names(const std::vector<fsel_entry>& v) {
    std::vector<std::string> out;
    for (const auto& e : v) out.push_back(e.is_dir() ? e.name + "/" : e.name);
    return out;
}

TEST(FselList, DirectoriesFirstThenMatchingFilesEachSorted) {
    rig::TempDir t;
    for (const char* d : {"zeta", "Alpha", "beta", ".git"}) mkdir(t.file(d).c_str(), 0700);
    for (const char* f : {"b.txt", "A.TXT", "c.doc", ".hidden.txt", "with space.txt"})
        t.write(f, "12345");
    // Both names match "*.txt", but a link to nothing and a pipe are not listed.
    symlink("nowhere", t.file("dangling.txt").c_str());
    mkfifo(t.file("pipe.txt").c_str(), 0600);
    std::vector<fsel_entry> v;
    ASSERT_EQ(fsel_scan(t.path(), "*.txt", v), 0);
    EXPECT_EQ(names(v), (std::vector<std::string>{"../", "Alpha/", "beta/", "zeta/", "A.TXT", "b.txt",
                                                   "with space.txt"}));
    // Entries 0 to 3 are directories, so v[4] is A.TXT with its five bytes; the pattern ignores
    // case.
    EXPECT_EQ(v[4].size, 5u);
    ASSERT_EQ(fsel_scan(t.path(), "*.*", v), 0);
    // The seven entries from before plus c.doc: a scan replaces what the vector held.
    EXPECT_EQ(v.size(), 8u);
}

TEST(FselList, RootHasNoParentEntry) {
    std::vector<fsel_entry> v;
    ASSERT_EQ(fsel_scan("/", "*.*", v), 0);
    ASSERT_FALSE(v.empty());
    EXPECT_NE(v[0].name, "..");
}

TEST(FselList, ThousandEntriesAreCutToTheFirstSixHundred) {
    rig::TempDir t;
    // Counting from 1000 gives every name four digits, so that text order equals number order.
    for (int i = 0; i < 100; ++i) mkdir(t.file("d" + std::to_string(1000 + i)).c_str(), 0700);
    for (int i = 0; i < 900; ++i) t.write("f" + std::to_string(1000 + i), "");
    std::vector<fsel_entry> v;
    ASSERT_EQ(fsel_scan(t.path(), "*.*", v), 0);
    ASSERT_EQ(v.size(), 600u);
    EXPECT_EQ(v[0].name, "..");
    EXPECT_EQ(v[1].name, "d1000");
    EXPECT_EQ(v[100].name, "d1099");
    EXPECT_EQ(v[101].name, "f1000");
    // The parent entry and 100 directories take 101 places, which leaves 499 for files: f1000 to
    // f1498.
    EXPECT_EQ(v[599].name, "f1498");
}

TEST(FselList, DirectoriesAloneCanFillTheListing) {
    rig::TempDir t;
    // Made in falling order, from d1649 down, so a scan that cut before sorting would lose d1000.
    for (int i = 650; i-- > 0;) mkdir(t.file("d" + std::to_string(1000 + i)).c_str(), 0700);
    t.write("a.txt", "");
    std::vector<fsel_entry> v;
    ASSERT_EQ(fsel_scan(t.path(), "*.*", v), 0);
    ASSERT_EQ(v.size(), 600u);
    EXPECT_EQ(v[1].name, "d1000");
    EXPECT_EQ(v[599].name, "d1598");
}

// Scans a directory that cannot be read; 0 when the error and the listing
// are as they should be.
int scan_locked(const std::string& dir) {
    // The result doubles as a process exit status: 1 is a wrong error code, 2 a wrong listing.
    std::vector<fsel_entry> v;
    if (fsel_scan(dir, "*.*", v) != EACCES) return 1;
    return v.size() == 1 && v[0].name == ".." ? 0 : 2;
}

TEST(FselList, UnreadableDirectoryReportsTheErrorAndKeepsTheWayOut) {
    rig::TempDir t;
    // Mode 0311 lets the directory be entered but not read. The parent is opened to 0755 so that
    // another user can reach it.
    mkdir(t.file("locked").c_str(), 0311);
    chmod(t.path().c_str(), 0755);
    if (geteuid() != 0) {
        EXPECT_EQ(scan_locked(t.file("locked")), 0);
        return;
    }
    // Root reads every directory: look as an unprivileged user.
    pid_t pid = fork();
    if (pid == 0) {
        // The group goes first, since a process that has given up root may no longer change it.
        // _exit ends the child without running the exit handlers it shares with the test program.
        if (setgid(65534) != 0 || setuid(65534) != 0) _exit(99);
        _exit(scan_locked(t.file("locked")));
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(FselList, MissingOrNonDirectoryPathReportsTheError) {
    rig::TempDir t;
    t.write("file", "");
    std::vector<fsel_entry> v;
    EXPECT_EQ(fsel_scan(t.file("missing"), "*.*", v), ENOENT);
    EXPECT_EQ(fsel_scan(t.file("file"), "*.*", v), ENOTDIR);
    EXPECT_EQ(v.size(), 1u);
}

TEST(FselList, PatternMatchingNothingListsOnlyDirectories) {
    rig::TempDir t;
    mkdir(t.file("sub").c_str(), 0700);
    t.write("a.c", "");
    std::vector<fsel_entry> v;
    ASSERT_EQ(fsel_scan(t.path(), "*.xyz", v), 0);
    EXPECT_EQ(names(v), (std::vector<std::string>{"../", "sub/"}));
}

TEST(FselList, LinesAreTwentyFiveColumns) {
    // A file line is two blanks, twelve columns of name, nine of size and two blanks. Base and
    // extension get their own columns if the base fits in eight; a longer name is cut at twelve
    // characters and marked with "~". A size too wide for the column is given in K, rounded down:
    // 4700000000 / 1024 gives 4589843K.
    struct Case {
        fsel_entry e;
        const char* want;
    } cases[] = {
        {{"..", 0, kFselDirAttr}, "  ..           <DIR>     "},
        {{"DOWNLOAD", 0, kFselDirAttr}, "  DOWNLOAD     <DIR>     "},
        {{"a-very-long-directory", 0, kFselDirAttr}, "  a-very-long-~<DIR>     "},
        {{"README.TXT", 1234, 0}, "  README   TXT     1234  "},
        {{"MAKEFILE", 7, 0}, "  MAKEFILE            7  "},
        {{"BIG.ZIP", 12345678, 0}, "  BIG      ZIP 12345678  "},
        {{"HUGE.ISO", 4700000000ull, 0}, "  HUGE     ISO 4589843K  "},
        {{"notes.tar.gz", 99, 0}, "  notes.tar.gz       99  "},
        {{"a very long file name.txt", 5, 0}, "  a very long ~       5  "},
        {{"\xC3\xA9t\xC3\xA9.txt", 1, 0}, nullptr},
        {{"bad\xFF.txt", 1, 0}, "  bad?     txt        1  "},
    };
    for (const auto& c : cases) {
        std::string line = fsel_line(c.e);
        EXPECT_EQ(line.size(), 25u) << c.e.name;
        // A null text means that only the width is checked.
        if (c.want) {
            EXPECT_EQ(line, c.want) << c.e.name;
        }
    }
}

TEST(FselList, LongPathShowsItsTailFromASeparator) {
    EXPECT_EQ(fsel_path_text("/home/u"), "/home/u" + std::string(33, ' '));
    std::string p = "/home/someone/projects/korvex/downloads/today/files";
    std::string shown = fsel_path_text(p);
    EXPECT_EQ(shown.size(), 40u);
    // The path has 51 characters. From "/someone" 46 would remain, too many for 40; from
    // "/projects" it is 38, and two blanks fill the rest.
    EXPECT_EQ(shown, "/projects/korvex/downloads/today/files  ");
    std::string one(60, 'x');
    // With no separator in the last 40 characters, the plain tail is shown.
    EXPECT_EQ(fsel_path_text("/" + one), one.substr(20));
}

}  // namespace
