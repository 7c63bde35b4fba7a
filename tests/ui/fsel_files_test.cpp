/*
 * Runs the dialog that collects several files and checks the chain of entries it returns. Keys
 * queued before run() move through the directory list, type names and use the Add, Remove and Ok
 * shortcuts, while later() callbacks act once the dialog is open. Ok returns the chosen files in
 * order, and Esc returns null. The fixture owns the chain and frees it before the next run and at
 * the end.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "fsel_fixture.h"
#include "xfer/xfer_env.h"

namespace {

namespace sc = platform::scan;

// The window opens at (2, 0): its inside starts at screen row 3, column 1.
constexpr int kTop = 3, kLeft = 1;

class FselFiles : public uitest::FselTest {
protected:
    void SetUp() override {
        FselTest::SetUp();
        mkdir(t_.file("sub").c_str(), 0700);
        t_.write("a.txt", "a");
        t_.write("b.c", "bb");
        t_.write("sub/x.c", "x");
        // Queued first, as the call below returns only when the dialog closes. The state and
        // directories are set after that call, so nothing it leaves behind reaches the tests.
        rig::press(esc());
        fsel_files(kFselOldFile, "", "");  // builds the dialog
        fsel_apply_setup();
        fsel_state() = FselState{};
        dirs().work_dir = root_;
        dirs().help_dir = root_;
    }
    void TearDown() override {
        fsel_free_files(chain_);
        FselTest::TearDown();
    }
    // The chain stays valid until the next run(). On the first call and after a cancelled run,
    // fsel_free_files gets null.
    xfer_file_entry* run() {
        fsel_free_files(chain_);
        chain_ = fsel_files(kFselOldFile, " Ymodem Send ", "Send/Receive File");
        return chain_;
    }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (auto* e = chain_; e; e = e->next) out.push_back(e->name + "=" + e->path);
        return out;
    }
    static platform::Key down() { return rig::key(sc::Down); }
    xfer_file_entry* chain_ = nullptr;
};

// Files are added in three ways: Enter on a line, Alt+A on a line, and a typed path. The typed
// path adds the file from "sub" under its bare name with its full path.
TEST_F(FselFiles, FilesAreAddedFromTheListAndByName) {
    // List: "..", "sub", "a.txt", "b.c".
    keys({tab(), down(), down(), enter(), down(), rig::alt('a'), shift_tab()});
    rig::type("sub/x.c");
    rig::press(enter());
    later(10, [&] {
        EXPECT_EQ(rig::row_text(kTop + 6, kLeft + 52, 21), " a        txt        ");
        EXPECT_EQ(rig::row_text(kTop + 8, kLeft + 52, 21), " x        c          ");
        EXPECT_EQ(rig::row_text(kTop + 18, kLeft + 73, 3), "3  ");
        rig::press(rig::alt('o'));
    });
    ASSERT_NE(run(), nullptr);
    EXPECT_EQ(names(), (std::vector<std::string>{"a.txt=" + root_ + "/a.txt", "b.c=" + root_ + "/b.c",
                                                 "x.c=" + root_ + "/sub/x.c"}));
}

TEST_F(FselFiles, DirectoriesAreEnteredAndNotAdded) {
    int bells = platform::console().bells();
    keys({tab(), down(), rig::alt('a')});  // "sub" under the cursor: not added
    later(10, [&] {
        EXPECT_GT(platform::console().bells(), bells);
        rig::press(enter());  // enters sub
        // The list in "sub" holds only ".." and "x.c". A Down on the last line does nothing, so
        // two of them end on "x.c" from either line.
        later(10, [&] { keys({down(), down(), enter(), rig::alt('o')}); });
    });
    ASSERT_NE(run(), nullptr);
    EXPECT_EQ(names(), (std::vector<std::string>{"x.c=" + root_ + "/sub/x.c"}));
}

// A directory typed in the name field is entered, as in the receive
// dialogs; the next name typed is taken there.
TEST_F(FselFiles, ATypedDirectoryIsEntered) {
    rig::type("sub");
    rig::press(enter());
    later(10, [&] {
        EXPECT_TRUE(screen_has(root_ + "/sub")) << "the path shows the directory";
        rig::type("x.c");
        rig::press(enter());
        later(10, [&] { rig::press(rig::alt('o')); });
    });
    ASSERT_NE(run(), nullptr);
    EXPECT_EQ(names(), (std::vector<std::string>{"x.c=" + root_ + "/sub/x.c"}));
}

TEST_F(FselFiles, OkWithNothingChosenChirpsAndEscGivesNone) {
    int bells = platform::console().bells();
    keys({rig::alt('o'), esc()});
    EXPECT_EQ(run(), nullptr);
    EXPECT_GT(platform::console().bells(), bells);
}

// The choice goes from a, b to a after the first removal, then to a, a, b, since the same file may
// be added twice. Removing by name takes out one match and not both, which leaves a, b.
TEST_F(FselFiles, RemoveTakesTheChosenLineOrTheTypedName) {
    keys({tab(), down(), down(), enter(), down(), enter()});  // a.txt, b.c
    keys({rig::alt('r')});                                    // b.c (cursor on the new line)
    keys({shift_tab()});
    rig::type("a.txt");
    keys({rig::alt('a'), rig::alt('a')});  // a.txt typed, then the list's b.c
    rig::type("a.txt");
    keys({rig::alt('r'), rig::alt('o')});  // the first a.txt, by name
    ASSERT_NE(run(), nullptr);
    EXPECT_EQ(names(), (std::vector<std::string>{"a.txt=" + root_ + "/a.txt", "b.c=" + root_ + "/b.c"}));
}

// Repeats of one file count towards the limit. The 301st brings up the message, and the 300 files
// already chosen are kept.
TEST_F(FselFiles, ThreeHundredFilesAtMost) {
    for (int i = 0; i < 301; ++i) {
        rig::type("a.txt");
        rig::press(enter());
    }
    bool seen = false;
    later(10, [&] {
        seen = screen_has("File selection limit has been reached");
        keys({enter(), rig::alt('o')});
    });
    ASSERT_NE(run(), nullptr);
    EXPECT_TRUE(seen);
    EXPECT_EQ(names().size(), 300u);
    EXPECT_EQ(ran_dry, 0);
}

TEST_F(FselFiles, CancelFreesTheChoice) {
    keys({tab(), down(), down(), enter(), esc()});
    EXPECT_EQ(run(), nullptr);
    EXPECT_EQ(wn_open_count(), 0);
}

}  // namespace
