/*
 * Checks the functions that split typed paths, normalise them, judge file names and turn drive
 * letters and "~" into directories. Splitting, normalising and name checks work on text alone,
 * from tables of cases; the existing-file test needs real files. The drive test sets the installed
 * data directory, which is shared by the whole process, and clears it again at its end.
 */
#include "ui/fsel_path.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>

#include "platform/files.h"
#include "rig/tempdir.h"
#include "ui/fsel_list.h"

namespace {

TEST(FselPath, SplitsDriveDirectoryBaseAndExtension) {
    // The last dot starts the extension, so "notes.tar.gz" gives "notes.tar" and "gz", but a
    // leading dot belongs to the base. A drive must be a letter and comes back in upper case;
    // "1:x" is therefore a plain name.
    struct Case {
        const char* typed;
        char drive;
        const char* dir;
        const char* base;
        const char* ext;
    } cases[] = {
        {"*.TXT", 0, "", "*", "TXT"},
        {"a:", 'A', "", "", ""},
        {"b:sub/x.c", 'B', "sub/", "x", "c"},
        {"/etc/passwd", 0, "/etc/", "passwd", ""},
        {"..", 0, "", "..", ""},
        {".profile", 0, "", ".profile", ""},
        {"notes.tar.gz", 0, "", "notes.tar", "gz"},
        {"dir/", 0, "dir/", "", ""},
        {"1:x", 0, "", "1:x", ""},
    };
    for (const auto& c : cases) {
        FselParts p = fsel_split(c.typed);
        EXPECT_EQ(p.drive, c.drive) << c.typed;
        EXPECT_EQ(p.dir, c.dir) << c.typed;
        EXPECT_EQ(p.base, c.base) << c.typed;
        EXPECT_EQ(p.ext, c.ext) << c.typed;
    }
}

TEST(FselPath, NormalisesLexically) {
    // None of these paths has to exist. An absolute path ignores the base, an empty one gives the
    // base itself, and climbing four levels from "/a/b" stops at the root.
    struct Case {
        const char* path;
        const char* base;
        const char* want;
    } cases[] = {
        {"/", "/x", "/"},
        {"/a/b/", "/", "/a/b"},
        {"//a//./b", "/", "/a/b"},
        {"../c", "/a/b", "/a/c"},
        {"../../../..", "/a/b", "/"},
        {"sub", "/home/u", "/home/u/sub"},
        {"", "/home/u", "/home/u"},
        {"dir with space/\xC3\xA9t\xC3\xA9", "/t", "/t/dir with space/\xC3\xA9t\xC3\xA9"},
    };
    for (const auto& c : cases) EXPECT_EQ(fsel_normalise(c.path, c.base), c.want) << c.path;
    EXPECT_EQ(fsel_parent("/a/b"), "/a");
    EXPECT_EQ(fsel_parent("/a"), "/");
    EXPECT_EQ(fsel_parent("/"), "/");
}

TEST(FselPath, NameCheck) {
    // The check is for a single name, not a path, so separators fail, as do an empty name and one
    // that starts with a dot. Blanks and bytes outside ASCII pass.
    struct Case {
        const char* name;
        bool valid;
    } cases[] = {
        {"READ.ME", true},   {"notes.tar.gz", true}, {"with space.txt", true},
        {"\xC3\xA9t\xC3\xA9.txt", true}, {"a+b.txt", false}, {"a,b", false},
        {"a;b", false},      {"a=b", false},  {"a<b", false},   {"a>b", false},
        {"a[b]", false},     {"a|b", false},  {"a:b", false},   {"a\"b", false},
        {"a\\b", false},     {"a/b", false},  {"", false},      {".hidden", false},
        {"..", false},       {".txt", false},
    };
    for (const auto& c : cases) EXPECT_EQ(fsel_name_valid(c.name), c.valid) << c.name;
}

TEST(FselPath, WildCardsCanBeNames) {
    EXPECT_TRUE(fsel_has_wild("*.DOC", false));
    EXPECT_TRUE(fsel_has_wild("A?.C", false));
    // When wild cards count as names, "*" is an ordinary character.
    EXPECT_FALSE(fsel_has_wild("*.DOC", true));
    EXPECT_FALSE(fsel_has_wild("plain.txt", false));
}

TEST(FselPath, DriveLettersFollowTheDriveMap) {
    rig::TempDir data;
    platform::set_installed_data_dir(data.path());
    EXPECT_EQ(fsel_drive_root('B'), fsel_normalise(data.path(), "/"));
    // An empty string means that the letter has no directory.
    EXPECT_EQ(fsel_drive_root('C'), "");
    EXPECT_EQ(fsel_drive_root('Z'), "");
    // With a drive given, the base "/tmp" plays no part, and the path starts at the drive's root
    // with or without a slash.
    EXPECT_EQ(fsel_resolve("b:x/y", "/tmp"), fsel_normalise(data.path() + "/x/y", "/"));
    EXPECT_EQ(fsel_resolve("b:/x", "/tmp"), fsel_normalise(data.path() + "/x", "/"));
    // An unmapped drive gives an empty result; it does not fall back to the base.
    EXPECT_EQ(fsel_resolve("c:x", "/tmp"), "");
    EXPECT_EQ(fsel_resolve("x", "/tmp"), "/tmp/x");
    platform::set_installed_data_dir("");
}

TEST(FselPath, HomeIsExpanded) {
    const char* home = std::getenv("HOME");
    if (!home || *home != '/') GTEST_SKIP() << "no HOME";
    EXPECT_EQ(fsel_expand_home("~"), home);
    EXPECT_EQ(fsel_expand_home("~/a"), std::string(home) + "/a");
    // Only "~" alone or before a slash is expanded; another user's home is not looked up.
    EXPECT_EQ(fsel_expand_home("~user"), "~user");
    EXPECT_EQ(fsel_expand_home("a~"), "a~");
}

TEST(FselPath, ExistingFileTestHonoursWildCards) {
    rig::TempDir t;
    t.write("report.doc", "x");
    t.write(".hidden.doc", "x");
    // Asserted because the check on "sub.doc" below would also pass if nothing were there.
    ASSERT_EQ(mkdir(t.file("sub.doc").c_str(), 0700), 0);
    EXPECT_TRUE(fsel_names_existing_file("report.doc", t.path()));
    EXPECT_TRUE(fsel_names_existing_file("*.DOC", t.path()));
    EXPECT_FALSE(fsel_names_existing_file("sub.doc", t.path()));  // a directory
    EXPECT_FALSE(fsel_names_existing_file("*.txt", t.path()));
    EXPECT_FALSE(fsel_names_existing_file("..", t.path()));
    EXPECT_TRUE(fsel_names_existing_file(t.file("report.doc"), "/"));
}

}  // namespace
