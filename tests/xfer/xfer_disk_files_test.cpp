// The real file system as the engines' file store: what only a real file
// system can show (links, FIFOs, directories, dates, free space).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <string>
#include <vector>

#include "rig/tempdir.h"
#include "xfer/xfer_env.h"

namespace {

// Calls read until it returns zero or less, so a failed read ends the loop just as the end of the
// file does, and the text gathered so far is returned.
std::string read_all(XferFile& f) {
    std::string out;
    // Smaller than the 11 bytes of "hello world", so one call cannot return it all and the reads
    // must carry on from where the last one stopped.
    uint8_t buf[7];
    for (long n; (n = f.read(buf, sizeof buf)) > 0;)
        out.append(reinterpret_cast<char*>(buf), static_cast<size_t>(n));
    return out;
}

// One call has to take the whole string: a short count is not retried but gives false.
bool write_all(XferFile& f, const std::string& s) {
    return f.write(reinterpret_cast<const uint8_t*>(s.data()), static_cast<long>(s.size())) ==
           static_cast<long>(s.size());
}

// gtest constructs the fixture anew for each test, and dir with it; files only refers to the store
// and does not own it.
struct DiskFiles : ::testing::Test {
    rig::TempDir dir;
    XferFiles& files = xfer_disk_files();
};

TEST_F(DiskFiles, OpensRegularFilesOnlyAndReadsAgainFromTheStart) {
    dir.write("a.txt", "hello world");
    mkdir(dir.file("sub").c_str(), 0700);
    ASSERT_EQ(mkfifo(dir.file("pipe").c_str(), 0600), 0);
    // No file has this size, so the 11 below must have been stored by open_read.
    long size = -1;
    auto f = files.open_read(dir.file("a.txt"), &size);
    ASSERT_TRUE(f);
    EXPECT_EQ(size, 11);
    EXPECT_EQ(read_all(*f), "hello world");
    // The first read_all left the position at the end; without going back, the second would return
    // an empty string.
    EXPECT_EQ(f->rewind(), 0);
    EXPECT_EQ(read_all(*f), "hello world");
    EXPECT_EQ(f->close(), 0);
    // A FIFO with no writer is refused at once rather than waited on.
    for (const char* name : {"sub", "pipe", "missing"}) {
        EXPECT_FALSE(files.open_read(dir.file(name), &size)) << name;
        XferFileInfo info;
        EXPECT_FALSE(files.file_info(dir.file(name), &info)) << name;
    }
}

// What a received file's name may already hold: a file, a link to a file
// outside, a dangling link, a FIFO. Each is replaced as an entry, nothing is
// written through it; a directory stays and the create fails.
TEST_F(DiskFiles, CreateReplacesWhatHasTheNameAndNeverFollowsALink) {
    dir.write("outside", "keep");
    dir.write("old.txt", "previous contents");
    ASSERT_EQ(symlink(dir.file("outside").c_str(), dir.file("link.txt").c_str()), 0);
    ASSERT_EQ(symlink(dir.file("nowhere").c_str(), dir.file("dangling.txt").c_str()), 0);
    ASSERT_EQ(mkfifo(dir.file("pipe.txt").c_str(), 0600), 0);
    // "old.txt" starts with 17 characters and "new" has 3, so an old tail left behind would show
    // when it is read back. "fresh.txt" has no entry beforehand.
    for (const char* name : {"old.txt", "link.txt", "dangling.txt", "pipe.txt", "fresh.txt"}) {
        auto f = files.create(dir.file(name));
        ASSERT_TRUE(f) << name;
        EXPECT_TRUE(write_all(*f, "new")) << name;
        EXPECT_EQ(f->close(), 0) << name;
        struct stat st {};
        // lstat describes the entry itself; stat would follow a link left in place and report the
        // regular file behind it.
        ASSERT_EQ(lstat(dir.file(name).c_str(), &st), 0) << name;
        EXPECT_TRUE(S_ISREG(st.st_mode)) << name;
        EXPECT_EQ(dir.read(name), "new") << name;
    }
    EXPECT_EQ(dir.read("outside"), "keep");
    EXPECT_NE(access(dir.file("nowhere").c_str(), F_OK), 0);
    ASSERT_EQ(mkdir(dir.file("sub").c_str(), 0700), 0);
    // The directory is empty, so rmdir could have removed it; the lstat below shows that it was
    // kept.
    EXPECT_FALSE(files.create(dir.file("sub")));
    struct stat st {};
    ASSERT_EQ(lstat(dir.file("sub").c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
}

TEST_F(DiskFiles, ListsADirectoryAndRemovesFiles) {
    dir.write("one", "1");
    dir.write("two", "22");
    std::vector<std::string> names;
    ASSERT_TRUE(files.list_dir(dir.path(), &names));
    // A directory is read in no promised order, so the names are sorted before the exact
    // comparison, which also rules out "." and "..".
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"one", "two"}));
    EXPECT_FALSE(files.list_dir(dir.file("missing"), &names));
    EXPECT_EQ(files.remove(dir.file("one")), 0);
    EXPECT_EQ(files.remove(dir.file("one")), -1);
    // names is not cleared here, so the match also needs every entry of the earlier listing to be
    // gone.
    ASSERT_TRUE(files.list_dir(dir.path(), &names));
    EXPECT_EQ(names, std::vector<std::string>{"two"});
}

TEST_F(DiskFiles, DatesAreLocalTimesAndCarryOverOutOfRangeFields) {
    // In the last row second 62 leaves 2 and carries a minute, minute 61 leaves 1 and carries an
    // hour, and hour 25 becomes 1 on the 18th.
    struct Case {
        XferTime set, seen;
    } cases[] = {
        {{2020, 5, 17, 10, 20, 30}, {2020, 5, 17, 10, 20, 30}},
        {{1999, 12, 31, 23, 59, 58}, {1999, 12, 31, 23, 59, 58}},
        {{2020, 13, 3, 10, 0, 0}, {2021, 1, 3, 10, 0, 0}},     // month 13: January of the next year
        {{2020, 5, 17, 24, 60, 62}, {2020, 5, 18, 1, 1, 2}},   // hour 24, minute 60, second 62
    };
    dir.write("f", "12345");
    for (const auto& c : cases) {
        ASSERT_TRUE(files.set_modified(dir.file("f"), c.set));
        XferFileInfo info;
        ASSERT_TRUE(files.file_info(dir.file("f"), &info));
        EXPECT_EQ(info.size, 5);
        auto fields = [](const XferTime& t) {
            return std::vector<int>{t.year, t.month, t.day, t.hour, t.minute, t.second};
        };
        EXPECT_EQ(fields(info.modified), fields(c.seen));
    }
}

TEST_F(DiskFiles, DateIsNotSetThroughALink) {
    dir.write("target", "x");
    ASSERT_EQ(symlink(dir.file("target").c_str(), dir.file("link").c_str()), 0);
    struct stat before {};
    ASSERT_EQ(stat(dir.file("target").c_str(), &before), 0);
    // The year is far from that of the file just written, so a date set through the link would
    // change the target's st_mtime.
    EXPECT_FALSE(files.set_modified(dir.file("link"), {1990, 1, 2, 3, 4, 6}));
    struct stat after {};
    ASSERT_EQ(stat(dir.file("target").c_str(), &after), 0);
    EXPECT_EQ(after.st_mtime, before.st_mtime);
}

TEST_F(DiskFiles, FreeSpaceComesFromTheFileSystem) {
    // The amount depends on the machine, so only its being above zero can be checked; a path that
    // does not exist gives exactly zero.
    EXPECT_GT(files.free_bytes(dir.path()), 0u);
    EXPECT_EQ(files.free_bytes(dir.file("missing")), 0u);
}

}  // namespace
