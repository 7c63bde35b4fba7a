// Host mode through the rig: a call answered, the log-on with its
// passwords and levels, the menu's commands with good and bad names, the
// time-outs on the virtual clock, the jail of the host path.
#include <dirent.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "host/host.h"
#include "host_fixture.h"
#include "term/chat_flag.h"

namespace {

using namespace hosttest;

// These prompts are also the cues of the scripts: a step fires when its text turns up in the bytes
// sent since the last step, so the wording must match the program's to the character.
constexpr const char* kMenu = "Enter selection (C,D,G,H,L,M,U): ";
constexpr const char* kPassword = "Enter Password: ";
constexpr const char* kBye = "Are you sure? (Y/N): ";
constexpr const char* kNotAvailable = "The option you selected is not available to you.";

struct LogOnCase {
    const char* name;
    bool use_passwords;
    const char* password;  // the setup's password ("" none)
    // One entry answers one prompt, so the size is also the number of password prompts expected.
    std::vector<std::string> typed;  // at the password prompts
    bool on_line;          // the menu followed
    bool may_move;         // level 2
};

// The fourth failed try ends the call. "mover" is compared with the fixture's "Mover", so the
// level 2 row also shows that case is ignored there.
const LogOnCase kLogOns[] = {
    {"the password gives level 1", true, "secret", {"secret\r"}, true, false},
    {"case does not matter", true, "secret", {"SeCrEt\r"}, true, false},
    {"the change-directory password gives level 2", true, "secret", {"mover\r"}, true, true},
    {"a wrong one, then the right one", true, "secret", {"nope\r", "secret\r"}, true, false},
    {"four wrong passwords", true, "secret", {"a\r", "b\r", "c\r", "d\r"}, false, false},
    {"Esc counts as a try", true, "secret", {"\x1b", "\x1b", "\x1b", "\x1b"}, false, false},
    {"without passwords every caller has level 2", false, "secret", {}, true, true},
    {"an empty password lets nobody in", true, "", {"\r", "\r", "\r", "\r"}, false, false},
};

class LogOn : public HostTest, public ::testing::WithParamInterface<LogOnCase> {};

// Turns a case into a script: the passwords, then for a caller who got in the M command as a probe
// of the level, and a goodbye.
TEST_P(LogOn, GivesTheLevel) {
    const LogOnCase& c = GetParam();
    live().host_use_passwords = c.use_passwords ? 1 : 0;
    set(live().host_password, c.password);
    for (const std::string& t : c.typed) steps.push_back(says(kPassword, t));
    if (c.on_line) {
        steps.push_back(says(kMenu, "M\r"));
        // Level 1 is refused without this prompt. A step waiting for it there would never fire and
        // would hold up the goodbye behind it.
        if (c.may_move) steps.push_back(says("Change path to: ", "\r"));
        steps.push_back(says(kMenu, "G\r"));
        steps.push_back(says(kBye, "y\r"));
    }
    ring();
    run_host();
    EXPECT_EQ(count(kPassword), c.use_passwords ? c.typed.size() : 0u);
    EXPECT_EQ(said("Access denied."), !c.on_line);
    EXPECT_EQ(said(kMenu), c.on_line);
    if (c.on_line) {
        EXPECT_EQ(said("Current path is: "), c.may_move);
        EXPECT_EQ(said(kNotAvailable), !c.may_move);
        EXPECT_TRUE(said("Goodbye!"));
    }
    EXPECT_GT(far().dtr_drops(), 0);  // hung up after the call
    EXPECT_FALSE(host_mode_on());
}

// The case names contain spaces and commas, which a gtest test name may not, so the index is used.
INSTANTIATE_TEST_SUITE_P(Cases, LogOn, ::testing::ValuesIn(kLogOns),
                         [](const auto& param) { return "case" + std::to_string(param.index); });

TEST_F(HostTest, PasswordsAreEchoedAsAsterisksAndNeverShown) {
    steps = {says(kPassword, "secret\r"), says(kMenu, "G\r"), says(kBye, "Y\r")};
    ring();
    run_host();
    // Six characters typed, six asterisks echoed. The search below uses `all`, so it covers the
    // bytes sent to the modem as well.
    EXPECT_TRUE(said("******"));
    EXPECT_EQ(all.find("secret"), std::string::npos);
    for (int row = 0; row < 25; ++row) EXPECT_EQ(rig::row_text(row).find("secret"), std::string::npos);
}

TEST_F(HostTest, PasswordTimeOutDeniesAccessAndTheNextCallerIsServed) {
    steps = {};  // the first caller never answers
    ring();
    // The new script is put in place at 200 s, between the first caller's time-out and the second
    // ring at 300 s. Until then the scheduled events keep pending_actions() above zero, so the
    // fixture does not press Alt-M.
    far().after(200000, [this] {
        steps = {says(kPassword, "secret\r"), says(kMenu, "G\r"), says(kBye, "Y\r")};
        next = 0;
    });
    ring(300000);
    run_host();
    EXPECT_EQ(calls, 2);
    // dialogue is not cleared between calls, so one text from each of the two calls can be checked
    // here.
    EXPECT_TRUE(said("Access denied."));
    EXPECT_TRUE(said("Goodbye!"));
}

TEST_F(HostTest, WelcomeTextHelpAndTheMenuCommands) {
    program.dir().write("HOSTMSG.TXT", "Welcome to the test board\nsecond line\n");
    program.dir().write("hosthelp.txt", "This is the help\n");
    // Of these lines only "xyz" is an invalid selection; the empty line just brings the menu
    // again. The "n" returns to the menu, and "yes" counts as Y, so there is a single goodbye.
    steps = {says(kPassword, "secret\r"), says(kMenu, "h\r"), says(kMenu, "?\r"), says(kMenu, "xyz\r"),
             says(kMenu, "\r"),           says(kMenu, "G\r"), says(kBye, "n\r"), says(kMenu, "g\r"),
             says(kBye, "yes\r")};
    ring();
    run_host();
    // The file has bare line feeds; the caller must get carriage return and line feed.
    EXPECT_TRUE(said("Welcome to the test board\r\nsecond line\r\n"));
    EXPECT_EQ(count("This is the help\r\n"), 2u);
    EXPECT_EQ(count("Invalid selection."), 1u);
    EXPECT_EQ(count("Goodbye!"), 1u);
}

TEST_F(HostTest, NoHelpFile) {
    steps = {says(kPassword, "secret\r"), says(kMenu, "H\r"), says(kMenu, "G\r"), says(kBye, "Y\r")};
    ring();
    run_host();
    EXPECT_TRUE(said("\r\nNo help available.\r\n"));
}

// The script ends at the menu with the caller still on line. The fixture presses Alt-M only when
// nobody is, so the program's own time-out has to end the call.
TEST_F(HostTest, MenuTimeOutSaysGoodbyeAndHangsUp) {
    steps = {says(kPassword, "secret\r")};
    ring();
    run_host();
    EXPECT_TRUE(said("\r\n\r\nYou took too long to respond.\r\n\r\nGoodbye!\r\n"));
    EXPECT_GT(far().dtr_drops(), 0);
}

TEST_F(HostTest, AnEscStormAtTheMenuTimesOutToo) {
    steps = {says(kPassword, "secret\r")};
    // No step says goodbye, so if cancelled lines could put off the time-out for good, the run
    // would go on until limit_ms aborts it.
    for (int i = 0; i < 200; ++i) steps.push_back(says(kMenu, "\x1b"));
    // Slow Escs: one a second, each cancelling the menu line.
    ring();
    run_host();
    EXPECT_TRUE(said("You took too long to respond."));
}

TEST_F(HostTest, UploadsCanBeRefused) {
    live().host_allow_uploads = 0;
    steps = {says(kPassword, "secret\r"), says(kMenu, "u\r"), says(kMenu, "G\r"), says(kBye, "Y\r")};
    ring();
    run_host();
    EXPECT_TRUE(said(kNotAvailable));
    EXPECT_FALSE(said("File Upload"));
}

TEST_F(HostTest, ListShowsFilesAndDirectoriesByLevel) {
    put_file("README.TXT", "hello");
    put_file("data.bin", std::string(1234, 'x'));
    mkdir_p(files_dir + "/SUB");
    steps = {says(kPassword, "secret\r"), says("->", "\r"), says(kMenu, "G\r"), says(kBye, "Y\r")};
    // begin() + 1 is the place after the log-on, so the L comes before the answer to the pattern
    // prompt.
    steps.insert(steps.begin() + 1, says(kMenu, "L\r"));
    ring();
    run_host();
    // Name and size share 21 columns: 10 letters, 10 blanks and 1 digit here, 8, 9 and 4 for
    // data.bin.
    EXPECT_TRUE(said("  README.TXT          5  "));
    EXPECT_TRUE(said("  data.bin         1234  "));
    EXPECT_FALSE(said("<DIR>"));  // level 1 sees no directories
}

TEST_F(HostTest, ListWithAPatternAndWithNoMatch) {
    put_file("README.TXT", "hello");
    put_file("data.bin", "x");
    // "*.txt" has to find README.TXT, so patterns ignore case. The second pattern matches nothing
    // and gets the message.
    steps = {says(kPassword, "mover\r"), says(kMenu, "L\r"), says("->", "*.txt\r"),
             says(kMenu, "L\r"),         says("->", "*.zip\r"), says(kMenu, "G\r"), says(kBye, "Y\r")};
    ring();
    run_host();
    EXPECT_TRUE(said("README.TXT"));
    EXPECT_FALSE(said("data.bin"));
    EXPECT_TRUE(said("\r\nNo files found\r\n"));
}

TEST_F(HostTest, ALongListingPausesAfter23LinesAndEscStopsIt) {
    // Thirty names, F100 to F129, are more than a page. Their equal length makes the order by name
    // the order by number, so the 23rd is F122.
    for (int i = 0; i < 30; ++i) put_file("F" + std::to_string(100 + i) + ".TXT", "x");
    steps = {says(kPassword, "secret\r"), says(kMenu, "L\r"), says("->", "\r"),
             says("--more--", "\x1b"), says(kMenu, "G\r"), says(kBye, "Y\r")};
    ring();
    run_host();
    EXPECT_TRUE(said("F122.TXT"));   // the 23rd
    EXPECT_FALSE(said("F123.TXT"));  // Esc at the pause stopped the rest
    EXPECT_EQ(count("--more--"), 1u);
}

struct MoveCase {
    const char* name;
    std::string typed;
    const char* says;   // "" when the move succeeds
    const char* lands;  // the directory below the host path, after
};

// The program shows the resolved path, and the temporary directory may itself lie behind a link,
// so the expected root is resolved the same way. If that fails the path is returned as given.
std::string host_real_dir_for_test(const std::string& d) {
    char buf[4096];
    return realpath(d.c_str(), buf) ? buf : d;
}

class Move : public HostTest, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(Move, StaysBelowTheHostPath) {
    const MoveCase& c = GetParam();
    mkdir_p(files_dir + "/SUB/DEEP");
    // By name OUT is below the host path, but it resolves to /tmp; a check of the typed text alone
    // would let it pass.
    ASSERT_EQ(symlink("/tmp", (files_dir + "/OUT").c_str()), 0);
    // The second M is a probe: it makes the program show the directory the first one led to, and
    // Esc then leaves it unchanged. "mover" is needed because level 1 may not move at all.
    steps = {says(kPassword, "mover\r"), says(kMenu, "M\r"), says("Change path to: ", c.typed),
             says(kMenu, "M\r"),         says("Change path to: ", "\x1b"), says(kMenu, "G\r"),
             says(kBye, "Y\r")};
    ring();
    run_host();
    if (*c.says) {
        EXPECT_TRUE(said(c.says)) << dialogue;
    }
    const std::string root = host_real_dir_for_test(files_dir);
    // After a successful move only the second M can print this line, as the first still showed the
    // root.
    EXPECT_TRUE(said("Current path is: " + root + c.lands + "\r\n")) << dialogue;
}

const MoveCase kMoves[] = {
    {"down", "SUB\r", "", "/SUB"},
    {"two down", "SUB/DEEP\r", "", "/SUB/DEEP"},
    {"above the host path", "..\r", "Path does not exist.", ""},
    {"out through a link", "OUT\r", "Path does not exist.", ""},
    {"an absolute path elsewhere", "/etc\r", "Path does not exist.", ""},
    {"no such directory", "NONE\r", "Path does not exist.", ""},
    {"another drive", "C:\\\r", "Cannot change drive.", ""},
};

INSTANTIATE_TEST_SUITE_P(Cases, Move, ::testing::ValuesIn(kMoves),
                         [](const auto& param) { return "case" + std::to_string(param.index); });

struct NameCase {
    const char* name;
    std::string typed;
    const char* says;
};

class DownloadName : public HostTest, public ::testing::WithParamInterface<NameCase> {};

TEST_P(DownloadName, RefusesWhatIsNotAFileBelowTheHostPath) {
    const NameCase& c = GetParam();
    put_file("GOOD.TXT", "x");
    mkdir_p(files_dir + "/SUB");
    // The target exists, so a plain test for existence would accept the link; the refusal has to
    // come from where it leads.
    ASSERT_EQ(symlink("/etc/passwd", (files_dir + "/LINK").c_str()), 0);
    steps = {says(kPassword, "mover\r"), says(kMenu, "D\r"), says("Filename: ", c.typed),
             says(kMenu, "G\r"), says(kBye, "Y\r")};
    ring();
    run_host();
    EXPECT_TRUE(said("\r\nFile Download"));
    EXPECT_TRUE(said(c.says)) << dialogue;
    // The protocol is asked for only once the name is accepted, so its menu must not appear.
    EXPECT_FALSE(said("Choose a file transfer protocol"));
}

// The refusals share one text, so a caller cannot tell a missing file from one outside the host
// path. GOOD.TXT does exist: "C:GOOD.TXT" is refused for its drive.
const NameCase kDownloadNames[] = {
    {"missing", "NOFILE\r", "\r\nFile does not exist.\r\n"},
    {"a directory part", "SUB/X\r", "\r\nFile does not exist.\r\n"},
    {"above", "../x\r", "\r\nFile does not exist.\r\n"},
    {"a drive", "C:GOOD.TXT\r", "\r\nFile does not exist.\r\n"},
    {"a directory", "SUB\r", "\r\nFile does not exist.\r\n"},
    {"a link out", "LINK\r", "\r\nFile does not exist.\r\n"},
};

INSTANTIATE_TEST_SUITE_P(Cases, DownloadName, ::testing::ValuesIn(kDownloadNames),
                         [](const auto& param) { return "case" + std::to_string(param.index); });

TEST_F(HostTest, AThirteenthCharacterOfAFileNameIsRefusedWithBel) {
    // ABCDEFGH.TXT is 8 + 1 + 3 = 12 characters, the longest name taken. The Z is answered with
    // BEL instead of its echo.
    steps = {says(kPassword, "secret\r"), says(kMenu, "D\r"), says("Filename: ", "ABCDEFGH.TXTZ\r"),
             says(kMenu, "G\r"), says(kBye, "Y\r")};
    ring();
    run_host();
    EXPECT_TRUE(said("ABCDEFGH.TXT\a"));
    EXPECT_FALSE(said("ABCDEFGH.TXTZ"));
}

TEST_F(HostTest, AnUploadNeverTakesAnExistingName) {
    put_file("OLD.TXT", "keep me");
    // An upload asks for the protocol first and the name second, the reverse of a download.
    // "old.txt" must collide with OLD.TXT although the case differs.
    steps = {says(kPassword, "secret\r"), says(kMenu, "U\r"), says("or Esc to cancel: ", "2\r"),
             says("Filename: ", "old.txt\r"), says(kMenu, "G\r"), says(kBye, "Y\r")};
    ring();
    run_host();
    EXPECT_TRUE(said(" bytes available.\r\n"));
    EXPECT_TRUE(said("\r\nFile already exists.\r\n"));
    EXPECT_FALSE(said("Start your Xmodem send now."));
}

TEST_F(HostTest, DownloadTypedAsAWordAndTheProtocolMenu) {
    put_file("GOOD.TXT", "x");
    // The whole word works like D, and "good.txt" finds GOOD.TXT. The answer 9 is outside 1-8, so
    // no transfer starts.
    steps = {says(kPassword, "secret\r"), says(kMenu, "download\r"), says("Filename: ", "good.txt\r"),
             says("or Esc to cancel: ", "9\r"), says(kMenu, "G\r"), says(kBye, "Y\r")};
    ring();
    run_host();
    EXPECT_TRUE(said("\r\nChoose a file transfer protocol...\r\n"
                     "1. Ascii           5. Ymodem\r\n"
                     "2. Xmodem          6. Ymodem-G\r\n"
                     "3. Xmodem CRC      7. Zmodem\r\n"
                     "4. Xmodem 1K       8. Kermit/SuperKermit\r\n"
                     "Esc cancels transfer\r\n"
                     "\r\nEnter Selection 1-8 or Esc to cancel: "))
        << dialogue;
}

TEST_F(HostTest, ACallerWhoDropsAtThePromptIsHungUpAndTheNextServed) {
    steps = {says(kPassword, "secret\r"), drops(kMenu)};
    ring();
    far().after(60000, [this] {
        steps = {says(kPassword, "secret\r"), says(kMenu, "G\r"), says(kBye, "Y\r")};
        next = 0;
    });
    ring(90000);
    run_host();
    EXPECT_EQ(calls, 2);
    EXPECT_TRUE(said("Goodbye!"));
}

TEST_F(HostTest, ModemNotResponding) {
    modem_answers = false;
    close_boxes = {"Modem not responding"};
    run_host();
    // The setup string is tried three times before the box appears, and the box ends host mode
    // without a call.
    EXPECT_EQ(count_in_all("ATS0=1V1X1&C1&D2\r"), 3u);
    EXPECT_EQ(seen_boxes.size(), 1u);
    EXPECT_FALSE(host_mode_on());
}

// With no script and no ring, the fixture presses Alt-M as soon as host mode waits for a call. The
// locked speed 96 differs from 24, so a line that was not put back would show.
TEST_F(HostTest, AltMWhileWaitingEndsAndRestoresTheLine) {
    live().parity = 'E';
    live().data_bits = 7;
    live().baud_code = 24;
    program.reopen();
    live().host_lock_baud = 96;
    run_host();
    EXPECT_EQ(live().parity, 'E');
    EXPECT_EQ(live().data_bits, 7);
    EXPECT_EQ(live().baud_code, 24);
}

TEST_F(HostTest, TheConnectSpeedIsFollowedUnlessLocked) {
    steps = {says(kPassword, "secret\r"), says(kMenu, "G\r"), says(kBye, "Y\r")};
    // The ring comes one virtual second into the run, so host mode starts at code 96 and goes to
    // 24, the code for 2400, on reading the CONNECT line.
    ring(1000, "\r\nRING\r\n\r\nCONNECT 2400\r\n");
    live().baud_code = 96;
    program.reopen();
    run_host();
    ASSERT_FALSE(baud_at_step.empty());
    EXPECT_EQ(baud_at_step[0], 24);  // at the password prompt
    EXPECT_EQ(live().baud_code, 96);  // back after the call
}

TEST_F(HostTest, AltMWithACallerOnLineAsksAndTheCallerStays) {
    steps = {says(kPassword, "secret\r"), presses(kMenu, rig::alt('m'))};
    // Enter here takes Yes. LeavingWithACallerKeptOnLineKeepsEightNOne gives N to the same box and
    // keeps the line.
    close_boxes = {"Leaving Host Mode"};
    // Enter answers the focused " Yes  "; the box hangs up.
    ring();
    run_host();
    EXPECT_EQ(seen_boxes.size(), 1u);
    EXPECT_FALSE(host_mode_on());
}

}  // namespace

namespace {

using namespace hosttest;

// The same seed gives the same bytes, so a failure can be repeated. Codes 13 and 27 are left out
// because they would end or cancel the line early, and the leading 0xFE keeps the line from
// starting with a command letter.
std::string garbage(size_t n, unsigned seed) {
    std::string s(1, '\xfe');
    while (s.size() < n) {
        seed = seed * 1103515245u + 12345u;
        const char c = static_cast<char>(seed >> 16);
        if (c != 13 && c != 27) s.push_back(c);
    }
    return s;
}

TEST_F(HostTest, LongLinesGarbageAndADropAtThePromptLeaveHostModeServing) {
    // Two overlong wrong passwords and then the right one stay within the four tries. The same is
    // done to the menu line, and the caller drops in the middle of a file name.
    steps = {says(kPassword, std::string(10000, 'x') + "\r"), says(kPassword, garbage(3000, 1) + "\r"),
             says(kPassword, "secret\r"), says(kMenu, garbage(5000, 2) + "\r"), says(kMenu, "D\r"),
             drops("Filename: ")};
    ring();
    // These are appended, not swapped in: the six steps above have fired by then, so next already
    // points at the first new one.
    far().after(100000, [this] {
        steps.push_back(says(kPassword, "secret\r"));
        steps.push_back(says(kMenu, "G\r"));
        steps.push_back(says(kBye, "Y\r"));
    });
    ring(120000);
    run_host();
    EXPECT_EQ(calls, 2);
    EXPECT_TRUE(said("Invalid selection."));
    EXPECT_TRUE(said("Goodbye!"));
    // The overlong lines were cut at 80 characters, each byte past it refused with BEL.
    EXPECT_TRUE(said(std::string(80, '*') + "\a"));
}

// The count includes ".", ".." and the descriptor opendir itself uses. Both calls include them, so
// only the difference between two counts means anything.
int open_descriptors() {
    int n = 0;
    if (DIR* d = opendir("/proc/self/fd")) {
        while (readdir(d)) ++n;
        closedir(d);
    }
    return n;
}

TEST_F(HostTest, AThousandCallsLeaveMemoryAndDescriptorsAsTheyWere) {
    constexpr int kCalls = 1000;
    // Calls 30 s apart make about 30,000 s of virtual time, well over the fixture's hour; this
    // allows 60,000 s.
    limit_ms = kCalls * 60000ull;
    for (int i = 0; i < kCalls; ++i) {
        // Even calls fail once with Esc and drop at the second password prompt; odd ones log on
        // and drop at the menu. Both use two steps, which keeps the script in line with the calls.
        steps.push_back(says(kPassword, i % 2 ? "secret\r" : "\x1b"));
        steps.push_back(drops(i % 2 ? kMenu : kPassword));
        ring(1000 + i * 30000ull);
    }
    // The first calls' state settles (the log-on's strings, the listing's
    // buffers) before the count is taken.
    int before = -1;
    size_t heap_before = 0;
    // By 200 s seven calls have come in, the last at 181 s, so both kinds of caller have been
    // through.
    far().after(200000, [&] {
        before = open_descriptors();
        heap_before = mallinfo2().uordblks;
    });
    run_host();
    EXPECT_EQ(calls, kCalls);
    EXPECT_EQ(count(kMenu), static_cast<size_t>(kCalls / 2));  // every other caller got on
    EXPECT_GE(far().dtr_drops(), kCalls);                      // each hung up
    EXPECT_EQ(open_descriptors(), before);
    // What the program and the test's own records hold: the dialogue the
    // far end kept grows, the program's part stays put.
    const size_t kept = all.capacity() + dialogue.capacity() + pending.capacity();
    // The test's own strings grow with the dialogue, so their capacity is allowed for, plus 256
    // KiB of slack. A leak of 1 KiB per call would go past that.
    EXPECT_LT(mallinfo2().uordblks, heap_before + kept + (256u << 10));
}

}  // namespace

namespace {

using namespace hosttest;

TEST_F(HostTest, ACallerAlreadyOnLineIsLoggedOnWhenTheOperatorKeepsTheLine) {
    far().set_dcd(true);
    // Without a ring nothing else sets this, and take() would treat what the program sends as
    // modem commands instead of text for the caller.
    on_line = true;
    no_boxes = {"Entering Host Mode"};
    steps = {says(kPassword, "secret\r"), says(kMenu, "G\r"), says(kBye, "Y\r")};
    run_host();
    EXPECT_EQ(seen_boxes, std::vector<std::string>{"Entering Host Mode"});
    EXPECT_EQ(count_in_all("ATS0=1"), 1u);  // set up only after that call, for the next
    EXPECT_TRUE(said("Goodbye!"));
}

TEST_F(HostTest, LeavingWithACallerKeptOnLineKeepsEightNOne) {
    live().parity = 'E';
    live().data_bits = 7;
    program.reopen();
    steps = {says(kPassword, "secret\r"), presses(kMenu, rig::alt('m'))};
    no_boxes = {"Leaving Host Mode"};
    ring();
    run_host();
    EXPECT_EQ(seen_boxes, std::vector<std::string>{"Leaving Host Mode"});
    // Read from the far end, so it is the open port that must still be at 8N1. Going back to 7
    // bits and even parity would garble the line for the caller who stays.
    EXPECT_TRUE(far().params().data_bits == 8 && far().params().parity == 'N');
    EXPECT_EQ(far().dtr_drops(), 0);  // the caller is still on line
    EXPECT_FALSE(host_mode_on());
}

}  // namespace

namespace {

using namespace hosttest;

TEST_F(HostTest, AltTAtAPromptChatsThenSendsThePromptAndTheLineAgain) {
    // The L is sent without Enter, and its echo is the cue for Alt-T. After chat the program must
    // send the menu and the unfinished L again, so that a bare Enter completes the command.
    steps = {says(kPassword, "secret\r"),
             says(kMenu, "L"),
             presses("L", rig::alt('t')),
             says("Press Esc to terminate.\r\n", "hi\r"),
             says("hi\r\n", "\x1b"),
             says(std::string("Leaving Chat mode.\r\n") + "\r\nC)hat D)ownload G)oodbye H)elp L)ist M)ove U)pload\r\n" +
                      kMenu + "L",
                  "\r"),
             says("->", "\r"),
             says(kMenu, "G\r"),
             says(kBye, "Y\r")};
    ring();
    run_host();
    // The list command ran, so the L typed before the chat was still in the input line.
    EXPECT_TRUE(said("Please enter file search")) << dialogue;
    EXPECT_TRUE(said("Goodbye!"));
    EXPECT_FALSE(chat_mode_active());
}

}  // namespace
