// A file store taken in one directory: what each operation reaches.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mem_files.h"
#include "xfer/xfer_dir_files.h"

TEST(XferDirFiles, RelativePathsLieInTheDirectoryAbsoluteOnesPass) {
    struct Case {
        const char *dir, *path, *under;
    } cases[] = {{"in", "a.txt", "in/a.txt"},   {"in/", "a.txt", "in/a.txt"},
                 {"in", "./a.txt", "in/a.txt"}, {"in", ".", "in"},
                 {"in", "", "in"},              {"in", "/abs/a.txt", "/abs/a.txt"},
                 {"", "a.txt", "a.txt"}};
    // The store stays empty, so path_of must work from the two strings alone, whether or not the
    // directory exists.
    xt::MemFiles mem;
    for (const auto& c : cases)
        EXPECT_EQ(XferDirFiles(mem, c.dir).path_of(c.path), c.under) << c.dir << " " << c.path;
}

TEST(XferDirFiles, EveryOperationReachesTheDirectory) {
    xt::MemFiles mem;
    // MemFiles has no directory entries of its own: "in" counts as a directory only because a key
    // lies below it, and list_dir fails without one.
    mem.files["in/old.txt"] = "abc";
    XferDirFiles files(mem, "in");
    auto f = files.create("new.txt");
    ASSERT_TRUE(f);
    const uint8_t data[] = {'x', 'y'};
    EXPECT_EQ(f->write(data, 2), 2);
    EXPECT_EQ(mem.files["in/new.txt"], "xy");
    long size = 0;
    EXPECT_TRUE(files.open_read("old.txt", &size));
    EXPECT_EQ(size, 3);
    XferFileInfo info;
    EXPECT_TRUE(files.file_info("old.txt", &info));
    EXPECT_TRUE(files.set_modified("old.txt", XferTime{1999, 12, 31, 23, 59, 58}));
    EXPECT_EQ(mem.times["in/old.txt"].year, 1999);
    std::vector<std::string> names;
    // "." becomes "in" on the way to the store. The names come back without the directory, in the
    // key order of the map, so "new.txt" precedes "old.txt".
    EXPECT_TRUE(files.list_dir(".", &names));
    EXPECT_EQ(names, (std::vector<std::string>{"new.txt", "old.txt"}));
    EXPECT_EQ(files.remove("old.txt"), 0);
    // One entry only: creating new.txt replaced nothing, so it recorded no removal.
    EXPECT_EQ(mem.removed, std::vector<std::string>{"in/old.txt"});
}
