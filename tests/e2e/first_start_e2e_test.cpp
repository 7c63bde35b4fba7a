// The first minutes of a new user: the installed program far from the build
// tree, the command line, a port that does not open and why.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "e2e/e2e_common.h"
#include "e2e/tmux.h"
#include "rig/tempdir.h"
#include "ui/msg.h"

namespace {

int exit_status(const std::string& cmd) {
    int rc = std::system((cmd + " >/dev/null 2>&1").c_str());
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

bool exists(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0;
}

TEST(FirstStartE2E, CommandLine) {
    const std::string k = e2e::korvex();
    EXPECT_EQ(e2e::run(k + " --version"), std::string("korvex ") + kVersion + "\n");
    EXPECT_EQ(e2e::run(k + " --help").rfind("usage: korvex", 0), 0u);
    EXPECT_EQ(exit_status(k + " --help"), 0);
    struct Case {
        const char* args;
        const char* says;
    } cases[] = {
        {"--frob", "korvex: unknown option --frob\nusage: korvex"},
        {"--line 9600,8E1", "korvex: bad line settings for --line: '9600,8E1'\nusage: korvex"},
        {"--com1=/dev/ttyUSB0@12", "korvex: bad line settings in --com1=/dev/ttyUSB0@12\nusage:"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(exit_status(k + " " + c.args), 2) << c.args;
        std::string err = e2e::run(k + " " + c.args + " 2>&1");
        EXPECT_EQ(err.rfind(c.says, 0), 0u) << err;
        EXPECT_EQ(err.find('\n', err.find("usage:")), err.size() - 1) << "one usage line: " << err;
    }
}

TEST(FirstStartE2E, InstalledProgramFindsItsDataAndSaysWhyThePortFailed) {
    rig::TempDir prefix, home, work;
    e2e::run("cmake --install " + std::string(KX_BUILD_DIR) + " --prefix " + prefix.path() +
             " >/dev/null 2>&1");
    const std::string bin = prefix.file("bin/korvex");
    ASSERT_TRUE(exists(bin));
    EXPECT_TRUE(exists(prefix.file("share/man/man1/korvex.1")));
    EXPECT_TRUE(exists(prefix.file("share/korvex/help.dat")) ||
                exists(prefix.file("share/korvex/HELP.DAT")));

    // Started from an empty directory with a fresh home: the installed data
    // is found (no diskette asked for) and seeded into the user's directory.
    e2e::Tmux tm(bin + " /s --com1=/dev/null --line 2400,7E1", work.path(),
                 "HOME=" + home.path() + " XDG_DATA_HOME=" + home.path() + "/data ");
    ASSERT_NO_FATAL_FAILURE(e2e::answer_first_run(tm));
    ASSERT_TRUE(tm.wait_for("Invalid COM port")) << tm.screen();
    EXPECT_NE(tm.screen().find("COM1: /dev/null: not a serial device"), std::string::npos)
        << tm.screen();
    EXPECT_EQ(tm.screen().find("diskette"), std::string::npos);
    tm.keys("Enter");
    ASSERT_TRUE(tm.wait_for("No line open")) << tm.screen();
    EXPECT_NE(tm.screen().find("2400-7-E-1"), std::string::npos) << "the --line settings show"
                                                                  << tm.screen();
    EXPECT_TRUE(exists(home.path() + "/data/korvex/kxsetup.dat"));
    tm.quit();
    EXPECT_TRUE(tm.wait_exit()) << tm.screen();
}

// Keys typed ahead of the first run's boxes are kept, each acting where it
// would had the user waited: the monitor letter and Enter, Enter for COM1,
// Enter for what is on the line, Enter for the about box, Alt-D for the
// dialer and a digit in its field.
// Typed before anything shows, or in one burst with the port answer while
// the built-in modem takes its init string before the about box comes up.
TEST(FirstStartE2E, KeysTypedAheadOfTheFirstRunBoxesAllAct) {
    struct Case {
        const char* before;  // typed before the program shows anything
        bool wait_port;      // then waits for the port question
        const char* rest;
    } cases[] = {
        {"c Enter Enter Enter Enter M-d 7", false, ""},
        {"c Enter", true, "Enter Enter Enter M-d 7"},
    };
    for (const auto& c : cases) {
        rig::TempDir home;
        e2e::ship_data(home);
        e2e::Tmux tm(e2e::korvex() + " --com1=modem", home.path(), "HOME=" + home.path() + " ");
        tm.keys(c.before);
        if (c.wait_port) {
            ASSERT_TRUE(tm.wait_for("Please Specify the modem COM port:")) << tm.screen();
            tm.keys(c.rest);
        }
        ASSERT_TRUE(tm.wait_for("Dialer")) << c.before << "\n" << tm.screen();
        ASSERT_TRUE(tm.wait_for("\xe2\x94\x82" "7")) << "the digit is in the dialer's field\n"
                                                    << tm.screen();
        EXPECT_EQ(tm.screen().find("Press Enter to Continue"), std::string::npos) << tm.screen();
        tm.keys("Escape");
        ASSERT_TRUE(tm.wait_gone("Dialer")) << tm.screen();
        tm.quit();
        EXPECT_TRUE(tm.wait_exit()) << tm.screen();
    }
}

}  // namespace
