// korvex.conf on disk: what is planted under its name is never waited on or
// read past the limit, a change is written through a temporary file,
// owner-only, and the start-up notice names what was not used.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "rig/tempdir.h"
#include "settings/conf.h"
#include "settings/dirs.h"

namespace {

// Checks loading, changing and reporting on korvex.conf inside a temporary directory that SetUp
// makes the settings directory. A test puts something under the file's name, or under the
// temporary file's name, and calls conf_load. It then looks at the session's values, at
// conf_notice, or at the disk after conf_set, which returns an empty string on success and
// otherwise the reason. The session and the file are checked separately because they may differ:
// conf_set works on the file as it is now, while the session keeps what conf_load read plus its
// own changes.
class ConfFile : public ::testing::Test {
protected:
    void SetUp() override { dirs().help_dir = tmp.path(); }
    std::string path() const { return tmp.file(kConfName); }
    mode_t mode() const {
        // lstat does not follow links, so a link left under the name would show its own mode and
        // not its target's. A missing file gives 0, which fails a comparison with 0600.
        struct stat st {};
        return lstat(path().c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
    }
    rig::TempDir tmp;
};

TEST_F(ConfFile, PlantedFilesAreNotReadAndNamed) {
    rig::TempDir elsewhere;
    const std::string p = path(), fifo = elsewhere.file("f");
    // The key shows whether the file was read: port 1 becomes Utf8 if it was and stays Auto if
    // not.
    const std::string kKey = "COM1.charset = utf-8\n";
    const std::string kNotRead = "korvex.conf was not read: ";
    struct Case {
        const char* what;
        std::function<int()> plant;  // 0 when planted
        std::string why;             // why not read; "" read or missing
    } cases[] = {
        {"fifo", [&] { return mkfifo(p.c_str(), 0600); }, "it is a FIFO, not a regular file"},
        {"directory", [&] { return mkdir(p.c_str(), 0700); },
         "it is a directory, not a regular file"},
        {"link to /dev/zero", [&] { return symlink("/dev/zero", p.c_str()); },
         "it is a character device, not a regular file"},
        {"link to a fifo",
         [&] { return mkfifo(fifo.c_str(), 0600) | symlink(fifo.c_str(), p.c_str()); },
         "it is a FIFO, not a regular file"},
        {"one byte over the limit",
         [&] {
             // The key line is 21 bytes, newline included, and the padding brings the file to
             // exactly kConfMaxBytes + 1. The padding is one long comment line, so it could not
             // cause a notice of its own.
             tmp.write(kConfName, kKey + std::string(kConfMaxBytes + 1 - kKey.size(), '#'));
             return 0;
         },
         "it is larger than " + std::to_string(kConfMaxBytes / 1024) + " KiB"},
        {"at the limit",
         [&] {
             // Exactly kConfMaxBytes: the limit itself is still accepted.
             tmp.write(kConfName, kKey + std::string(kConfMaxBytes - kKey.size(), '#'));
             return 0;
         },
         ""},
        {"dangling link", [&] { return symlink(elsewhere.file("none").c_str(), p.c_str()); }, ""},
        {"missing", [] { return 0; }, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The case with a link to a FIFO joins two results with a bitwise or, which is 0 only if
        // both calls succeeded.
        ASSERT_EQ(c.plant(), 0);
        conf_load();
        // A dangling link and a missing file also give no notice, but they leave the charset at
        // Auto, so an empty reason alone does not mean the file was read.
        const bool read = std::string(c.what) == "at the limit";
        EXPECT_EQ(conf_port_charset(1), read ? HostCharset::Utf8 : HostCharset::Auto);
        if (c.why.empty()) {
            EXPECT_EQ(conf_notice(), std::vector<std::string>{});
        } else {
            EXPECT_EQ(conf_notice(), std::vector<std::string>{kNotRead + c.why});
            // Nor is it written over: what was planted is still there.
            struct stat before {}, after {};
            // lstat records the planted object itself; for a link, that is the link and not the
            // device or FIFO behind it.
            ASSERT_EQ(lstat(p.c_str(), &before), 0);
            EXPECT_EQ(conf_set(ConfKey::ComCharset, 2, "latin-1"),
                      "korvex.conf was not written: " + c.why);
            EXPECT_EQ(access(tmp.file("korvex.conf.tmp").c_str(), F_OK), -1);
            ASSERT_EQ(lstat(p.c_str(), &after), 0);
            // The same inode means nothing was renamed over the name, and the same size that
            // nothing was written into it.
            EXPECT_EQ(after.st_ino, before.st_ino);
            EXPECT_EQ(after.st_size, before.st_size);
        }
        // Removes a link without touching its target, and a directory as well. The name has to be
        // free again, or the next case could not plant its own object.
        std::filesystem::remove_all(p);
        unlink(fifo.c_str());
    }
}

TEST_F(ConfFile, AChangeIsWrittenOwnerOnlyKeepingTheRest) {
    // Mixed line ends, an unknown key, no spaces around '=' and trailing blanks: all of it must
    // survive, with only the COM2 value replaced. COM3 has no line yet, so one is added at the
    // end, with "latin1" written in its standard spelling.
    const std::string kFile = "# mine\r\nfrob = 1\nCOM2.charset=cp437  \n";
    tmp.write(kConfName, kFile);
    // Starts out readable by others, so the 0600 checked below must come from the write.
    chmod(path().c_str(), 0644);
    conf_load();
    EXPECT_EQ(conf_port_charset(2), HostCharset::Cp437);
    EXPECT_EQ(conf_set(ConfKey::ComCharset, 2, "utf-8"), "");
    EXPECT_EQ(conf_set(ConfKey::ComCharset, 3, "latin1"), "");
    EXPECT_EQ(tmp.read(kConfName),
              "# mine\r\nfrob = 1\nCOM2.charset=utf-8  \nCOM3.charset = latin-1\n");
    EXPECT_EQ(mode(), 0600u);
    EXPECT_EQ(access(tmp.file("korvex.conf.tmp").c_str(), F_OK), -1);
    EXPECT_EQ(conf_port_charset(2), HostCharset::Utf8);
    EXPECT_EQ(conf_port_charset(3), HostCharset::Latin1);
}

TEST_F(ConfFile, AMissingFileIsMadeWithTheOneKey) {
    conf_load();
    EXPECT_EQ(conf_notice(), std::vector<std::string>{});
    // With the umask cleared, 0600 can come only from the mode conf_set asks for. The umask
    // belongs to the whole process, so it is put back straight afterwards.
    const mode_t old = umask(0);
    EXPECT_EQ(conf_set(ConfKey::ComCharset, 1, "UTF8"), "");
    umask(old);
    EXPECT_EQ(tmp.read(kConfName), "COM1.charset = utf-8\n");
    EXPECT_EQ(mode(), 0600u);
}

TEST_F(ConfFile, LinesEditedSinceStartAreKept) {
    tmp.write(kConfName, "COM1.charset = cp437\n");
    conf_load();
    // Changes the file behind the session's back. Writing out the lines remembered from conf_load
    // would lose the comment and the COM4 line, so conf_set has to start from the file's present
    // content.
    tmp.write(kConfName, "# added by hand\nCOM1.charset = cp437\nCOM4.charset = latin-1\n");
    EXPECT_EQ(conf_set(ConfKey::ComCharset, 1, "auto"), "");
    EXPECT_EQ(tmp.read(kConfName),
              "# added by hand\nCOM1.charset = auto\nCOM4.charset = latin-1\n");
    // The session keeps what it read at start, with its own change.
    EXPECT_EQ(conf_port_charset(1), HostCharset::Auto);
    EXPECT_FALSE(conf().is_set(ConfKey::ComCharset, 4));
}

// A link planted at the temporary name is replaced, never written through.
TEST_F(ConfFile, APlantedTemporaryLinkIsNotFollowed) {
    rig::TempDir elsewhere;
    elsewhere.write("victim", "precious\n");
    ASSERT_EQ(symlink(elsewhere.file("victim").c_str(), tmp.file("korvex.conf.tmp").c_str()), 0);
    conf_load();
    EXPECT_EQ(conf_set(ConfKey::ComCharset, 1, "cp437"), "");
    EXPECT_EQ(elsewhere.read("victim"), "precious\n");
    EXPECT_EQ(tmp.read(kConfName), "COM1.charset = cp437\n");
    // access follows links, so if the planted link were still there it would find the victim file
    // and return 0.
    EXPECT_EQ(access(tmp.file("korvex.conf.tmp").c_str(), F_OK), -1);
}

// A write that fails leaves the file as it was and says why; the session
// keeps the change.
TEST_F(ConfFile, AFailedWriteLeavesTheFile) {
    tmp.write(kConfName, "COM1.charset = cp437\n");
    ASSERT_EQ(mkdir(tmp.file("korvex.conf.tmp").c_str(), 0700), 0);
    tmp.write("korvex.conf.tmp/x", "");  // a directory that cannot be removed
    conf_load();
    // The reason is the system's text for EEXIST: the directory holds the temporary name and, not
    // being empty, cannot be cleared away.
    EXPECT_EQ(conf_set(ConfKey::ComCharset, 1, "utf-8"),
              "korvex.conf was not written: File exists");
    EXPECT_EQ(tmp.read(kConfName), "COM1.charset = cp437\n");
    EXPECT_EQ(conf_port_charset(1), HostCharset::Utf8);
}

TEST_F(ConfFile, TheNoticeNamesEachLineNotUsed) {
    struct Case {
        std::string file;
        std::vector<std::string> notice;
    } cases[] = {
        {"# fine\nCOM1.charset = utf-8\n", {}},
        {"frob = 1\n", {"korvex.conf: 1 line was not used", "line 1: unknown key frob"}},
        {"COM1.charset = x\n\nzap\n",
         {"korvex.conf: 2 lines were not used",
          "line 1: COM1.charset = \"x\": not auto, cp437, utf-8 or latin-1",
          "line 3: no '=' in zap"}},
    };
    for (const auto& c : cases) {
        tmp.write(kConfName, c.file);
        conf_load();
        EXPECT_EQ(conf_notice(), c.notice) << c.file;
    }
}

TEST_F(ConfFile, ALongNoticeSaysHowManyMore) {
    std::string file;
    for (int i = 1; i <= kConfNoticeLines + 3; ++i) file += "key" + std::to_string(i) + " = 1\n";
    tmp.write(kConfName, file);
    conf_load();
    const std::vector<std::string> n = conf_notice();
    // One heading, kConfNoticeLines named lines and the closing count. If the limit were 5, 8 bad
    // lines would give 7 entries. Stopping here on a wrong size keeps the indexing below within
    // the vector.
    ASSERT_EQ(n.size(), static_cast<size_t>(kConfNoticeLines) + 2);
    EXPECT_EQ(n.front(),
              "korvex.conf: " + std::to_string(kConfNoticeLines + 3) + " lines were not used");
    EXPECT_EQ(n[1], "line 1: unknown key key1");
    const std::string last = std::to_string(kConfNoticeLines);
    // The heading is entry 0, so the entry at index kConfNoticeLines is the last line that is
    // named.
    EXPECT_EQ(n[kConfNoticeLines], "line " + last + ": unknown key key" + last);
    EXPECT_EQ(n.back(), "and 3 more");
}

}  // namespace
