/*
 * Feeds typed text and chosen directories to the state behind the file dialog and checks what
 * changes: the shared work_dir, the process's own directory, the pattern and the listing. The
 * fixture points all of these at a temporary tree before each test. apply() passes text to
 * fsel_apply_text, which returns 1 on success and 0 on failure, and CountingView takes the place
 * of the dialog to count the errors reported to it.
 */
#include "ui/fsel_state.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "settings/dirs.h"
#include "platform/files.h"
#include "rig/tempdir.h"
#include "ui/fsel_path.h"

namespace {

// Counting the two reports separately shows which one was made, without a screen.
struct CountingView : FselView {
    int invalid = 0, failed = 0;
    void invalid_drive() override { ++invalid; }
    void scan_failed() override { ++failed; }
};

// Runs check as an unprivileged user (root reads every directory) and
// returns what it returned; directly when the tests do not run as root.
int as_plain_user(int (*check)(const std::string&), const std::string& arg) {
    // In a child only the exit status comes back, so check must return a small number other than
    // 98 and 99, which mark a child that was killed and one that could not change its user.
    if (geteuid() != 0) return check(arg);
    pid_t pid = fork();
    if (pid == 0) {
        // The group is changed while the process is still root; after setuid it could not be.
        if (setgid(65534) != 0 || setuid(65534) != 0) _exit(99);
        _exit(check(arg));
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 98;
}

class FselApply : public ::testing::Test {
protected:
    void SetUp() override {
        saved_cwd_ = platform::current_dir();
        // Normalised so that it compares equal to the paths the state code stores.
        root_ = fsel_normalise(t_.path(), "/");
        mkdir(t_.file("sub").c_str(), 0700);
        mkdir(t_.file("sub/deeper").c_str(), 0700);
        mkdir(t_.file("data").c_str(), 0700);
        t_.write("a.txt", "a");
        t_.write("b.c", "b");
        t_.write("sub/x.c", "x");
        // This is the directory that drive b: stands for.
        platform::set_installed_data_dir(t_.file("data"));
        dirs().work_dir = root_;
        // The reset comes before the two calls below, which fill in the directory, pattern and
        // listing; after them it would wipe their work.
        fsel_state() = FselState{};
        // A fatal failure in SetUp keeps the test body from running in the wrong directory.
        ASSERT_EQ(fsel_chdir(root_), 1);
        fsel_rebuild("*.*");
    }
    void TearDown() override {
        platform::set_installed_data_dir("");
        platform::change_dir(saved_cwd_);
    }
    int apply(const std::string& typed, bool as_file = false) {
        return fsel_apply_text(typed, as_file, view_);
    }
    std::vector<std::string> listed() const {
        std::vector<std::string> out;
        for (const auto& e : fsel_state().listing) out.push_back(e.name);
        return out;
    }
    rig::TempDir t_;
    std::string root_, saved_cwd_;
    CountingView view_;
};

TEST_F(FselApply, PatternChangesOnlyThePattern) {
    EXPECT_EQ(apply("*.TXT"), 1);
    EXPECT_EQ(dirs().work_dir, root_);
    EXPECT_EQ(fsel_state().pattern, "*.TXT");
    // The pattern filters files only and ignores case: a.txt stays, b.c goes, and both directories
    // remain.
    EXPECT_EQ(listed(), (std::vector<std::string>{"..", "data", "sub", "a.txt"}));
}

TEST_F(FselApply, SubdirectoryNameChangesThePathAndTheProcessDirectory) {
    EXPECT_EQ(apply("sub"), 1);
    EXPECT_EQ(dirs().work_dir, root_ + "/sub");
    EXPECT_EQ(platform::current_dir(), root_ + "/sub");
    EXPECT_EQ(fsel_state().pattern, "*.*");
    EXPECT_EQ(apply(".."), 1);
    EXPECT_EQ(dirs().work_dir, root_);
}

TEST_F(FselApply, DirectoryAndPatternTogether) {
    EXPECT_EQ(apply("sub/*.c"), 1);
    EXPECT_EQ(dirs().work_dir, root_ + "/sub");
    EXPECT_EQ(fsel_state().pattern, "*.c");
    EXPECT_EQ(listed(), (std::vector<std::string>{"..", "deeper", "x.c"}));
    // Relative to root_/sub, where the text above has led, not to root_.
    EXPECT_EQ(apply("../sub/deeper/"), 1);
    EXPECT_EQ(dirs().work_dir, root_ + "/sub/deeper");
    EXPECT_EQ(apply(root_ + "/sub"), 1);
    EXPECT_EQ(dirs().work_dir, root_ + "/sub");
}

TEST_F(FselApply, SlashAloneGoesToTheRoot) {
    EXPECT_EQ(apply("/"), 1);
    EXPECT_EQ(dirs().work_dir, "/");
    ASSERT_FALSE(listed().empty());
    EXPECT_NE(listed()[0], "..");
}

TEST_F(FselApply, FailuresLeaveThePathWhereItWas) {
    // A backslash does not separate directories. In "sub/x.c" the first part exists, but x.c is a
    // file and as_file is false, so not even the step into "sub" may be kept.
    struct Case {
        const char* typed;
        bool as_file;
    } cases[] = {
        {"", false}, {"nosuch", false}, {"a.txt", false},  // a file, not a directory
        {"sub\\x.c", false}, {"nosuch/*.c", false}, {"sub/x.c", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(apply(c.typed, c.as_file), 0) << c.typed;
        EXPECT_EQ(dirs().work_dir, root_) << c.typed;
        EXPECT_EQ(platform::current_dir(), root_) << c.typed;
        EXPECT_EQ(fsel_state().pattern, "*.*") << c.typed;
    }
    // This report is for drive letters alone; the failures above do not raise it.
    EXPECT_EQ(view_.invalid, 0);
}

TEST_F(FselApply, NameTakenAsFileBecomesThePattern) {
    // The same text fails when as_file is false.
    EXPECT_EQ(apply("sub/x.c", true), 1);
    EXPECT_EQ(dirs().work_dir, root_ + "/sub");
    EXPECT_EQ(fsel_state().pattern, "x.c");
}

TEST_F(FselApply, DriveLetters) {
    EXPECT_EQ(apply("b:"), 1);
    EXPECT_EQ(dirs().work_dir, root_ + "/data");
    EXPECT_EQ(apply("c:"), 0);
    EXPECT_EQ(view_.invalid, 1);
    EXPECT_EQ(dirs().work_dir, root_ + "/data");
    EXPECT_EQ(apply("q:/x"), 0);
    EXPECT_EQ(view_.invalid, 2);
}

TEST_F(FselApply, KermitPatternIsAName) {
    // With the flag set, "*.c" is accepted as a name, yet as the pattern it still filters: b.c is
    // listed and a.txt is not.
    fsel_state().wildcards_are_names = true;
    EXPECT_EQ(apply("*.c", true), 1);
    EXPECT_EQ(fsel_state().pattern, "*.c");
    EXPECT_EQ(listed(), (std::vector<std::string>{"..", "data", "sub", "b.c"}));
}

TEST_F(FselApply, VanishedDirectoryCanBeLeftUpwards) {
    ASSERT_EQ(apply("sub/deeper"), 1);
    ASSERT_EQ(rmdir(t_.file("sub/deeper").c_str()), 0);
    EXPECT_EQ(apply("*.*"), 0);  // cannot be listed any more
    // The process still sits in the removed directory, so the way up has to come from the path
    // kept in work_dir.
    EXPECT_EQ(apply(".."), 1);
    EXPECT_EQ(dirs().work_dir, root_ + "/sub");
}

// A directory that can be entered but not read: the chirp, and the path
// stays where it was with its listing.
int enter_unreadable(const std::string& root) {
    // Runs in the child, which inherits the fixture's state through fork. The codes 10 to 14 tell
    // which step went wrong.
    CountingView view;
    dirs().work_dir = root;
    if (!fsel_chdir(root)) return 10;
    if (fsel_enter("locked", view) != 0) return 11;
    if (view.failed != 1) return 12;
    if (dirs().work_dir != root || platform::current_dir() != root) return 13;
    // A failed scan alone would leave just the parent entry, so two or more show that the old
    // listing is back or was kept.
    if (fsel_state().listing.size() < 2) return 14;
    return 0;
}

TEST_F(FselApply, UnreadableDirectoryChirpsAndStays) {
    // Mode 0311 allows entering but not reading, so the change of directory can work while the
    // scan fails.
    ASSERT_EQ(mkdir(t_.file("locked").c_str(), 0311), 0);
    chmod(t_.path().c_str(), 0755);
    EXPECT_EQ(as_plain_user(enter_unreadable, root_), 0);
}

TEST_F(FselApply, EnteringAListedDirectory) {
    EXPECT_EQ(fsel_enter("sub", view_), 1);
    EXPECT_EQ(dirs().work_dir, root_ + "/sub");
    // The listing was read before this, so it still offers "deeper" when the directory is gone.
    ASSERT_EQ(rmdir(t_.file("sub/deeper").c_str()), 0);
    EXPECT_EQ(fsel_enter("deeper", view_), 0);
    EXPECT_EQ(view_.failed, 1);
    EXPECT_EQ(dirs().work_dir, root_ + "/sub");
    EXPECT_EQ(fsel_enter("..", view_), 1);
    EXPECT_EQ(dirs().work_dir, root_);
}

}  // namespace
