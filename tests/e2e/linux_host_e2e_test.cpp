// A Linux user's first minutes, in the real program in tmux with real parts
// on the line: bash on a pty (exec:), a pty whose far end the test holds,
// the rig's telnetd; the first-run choices, nothing typed into a shell
// unasked, Quit, the keys a Linux host expects, a capture of UTF-8 text,
// the README's first command, a host that cannot be reached.
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>

#include "e2e/e2e_common.h"
#include "e2e/tmux.h"
#include "rig/net.h"
#include "rig/pty_peer.h"
#include "rig/telnet_server.h"
#include "rig/tempdir.h"

namespace {

using e2e::korvex;

// A listener on 127.0.0.1 at port; -1 when it cannot be had.
int listen_at(int port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int one = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(fd, 2) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

constexpr const char* kBash = "'--com1=exec:bash --norc --noprofile -i'";

std::string home_env(const rig::TempDir& home) {
    return "HOME=" + home.path() + " XDG_DATA_HOME=" + home.path() + "/data PS1='sh$ ' ";
}

// The first run's three questions, with the given answer to the last.
void first_run(e2e::Tmux& tm, int line_use) {
    ASSERT_TRUE(tm.wait_for("(C)olor")) << tm.screen();
    tm.text("c");
    tm.keys("Enter");
    ASSERT_TRUE(tm.wait_for("Please Specify the modem COM port:")) << tm.screen();
    tm.keys("Enter");
    ASSERT_NO_FATAL_FAILURE(e2e::answer_line_use(tm, line_use));
    ASSERT_TRUE(tm.wait_for("Alt-H for help")) << tm.screen();
}

std::string conf_of(const rig::TempDir& home) {
    std::ifstream in(home.path() + "/data/korvex/korvex.conf");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Runs a shell command line on the exec: line and waits for its mark.
void shell(e2e::Tmux& tm, const std::string& line, const std::string& until) {
    tm.text(line);
    tm.keys("Enter");
    ASSERT_TRUE(tm.wait_for(until)) << line << "\n" << tm.screen();
}

TEST(LinuxHostE2E, FirstRunAsksWhatIsOnTheLineAndEachAnswerHolds) {
    struct Case {
        int choice;
        const char* row0;  // the emulation row 0 names
        const char* term;  // what the shell is told
        const char* conf;  // korvex.conf afterwards
    } cases[] = {
        {0, "Xterm", "xterm-256color",
         "COM1.emulation = xterm\nbackspace_sends_del = yes\nascii_send_ctrl_z = no\n"},
        {1, " ANSI", "ansi", "COM1.emulation = ansi\n"},
        {2, "  TTY", "dumb", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row0);
        rig::TempDir home;
        {
            e2e::Tmux tm(korvex() + " /s " + kBash, home.path(), home_env(home));
            ASSERT_NO_FATAL_FAILURE(first_run(tm, c.choice));
            EXPECT_NE(tm.screen().find(std::string(c.row0) + "  19200-8-N-1"), std::string::npos)
                << tm.screen();
            ASSERT_NO_FATAL_FAILURE(shell(tm, "echo term=$TERM.", std::string("term=") + c.term + "."));
            tm.keys("M-q");
            ASSERT_TRUE(tm.wait_exit()) << tm.screen();
        }
        EXPECT_EQ(conf_of(home), c.conf);
        // The next start asks nothing and keeps the answer.
        e2e::Tmux again(korvex() + " /s " + kBash, home.path(), home_env(home));
        ASSERT_TRUE(again.wait_for("Alt-H for help")) << again.screen();
        EXPECT_NE(again.screen().find(std::string(c.row0) + "  19200-8-N-1"), std::string::npos)
            << again.screen();
        again.keys("M-q");
        EXPECT_TRUE(again.wait_exit()) << again.screen();
    }
}

// Nothing goes on a line before the first key unless its port is marked as
// having a modem: there the init string goes out, and Quit asks whether to
// hang up (N answers No). A shell's pty is left at once.
TEST(LinuxHostE2E, NothingReachesTheLineBeforeTheFirstKeyUnlessAModemIsThere) {
    for (bool marked : {false, true}) {
        SCOPED_TRACE(marked ? "marked as a modem" : "no modem");
        rig::TempDir dir;
        ASSERT_NO_FATAL_FAILURE(e2e::prepare_setup(dir));
        if (marked) dir.write("korvex.conf", "COM1.modem = yes\n");
        rig::PtyPeer peer;
        e2e::Tmux tm(korvex() + " /s --com1=" + peer.slave_path(), dir.path(), "HOME=" + dir.path() + " ");
        ASSERT_TRUE(tm.wait_for("Alt-H for help")) << tm.screen();
        const std::string before = peer.receive(marked ? 3000 : 500, "S95=32\r");
        EXPECT_EQ(before, marked ? "AT&FW1&C1&D2S0=0S95=32\r" : "");
        tm.text("x");
        EXPECT_EQ(peer.receive(3000, "x"), "x");
        tm.keys("M-q");
        if (marked) {
            ASSERT_TRUE(tm.wait_for("Do you want to hang up the line?")) << tm.screen();
            tm.text("n");
        }
        ASSERT_TRUE(tm.wait_exit()) << tm.screen();
        EXPECT_EQ(tm.screen().find("hang up"), std::string::npos);
        // No escape, no hang-up string, no ATZ.
        EXPECT_EQ(peer.receive(300), "");
    }
}

// A telnet host (the rig's telnetd) reads first what the user types.
TEST(LinuxHostE2E, ATelnetHostReadsFirstWhatTheUserTypes) {
    if (!rig::TelnetServer::available()) GTEST_SKIP() << "telnetd is not installed";
    rig::TelnetServer server;
    ASSERT_TRUE(server.start());
    rig::TempDir dir;
    ASSERT_NO_FATAL_FAILURE(e2e::prepare_setup(dir));
    e2e::Tmux tm(korvex() + " /s --com1=telnet:127.0.0.1:" + std::to_string(server.port()),
                 dir.path(), "HOME=" + dir.path() + " ");
    ASSERT_TRUE(tm.wait_for("login:", 10000)) << tm.screen();
    tm.text("guest");
    tm.keys("Enter");
    ASSERT_TRUE(tm.wait_for("login: guest\n$", 10000)) << tm.screen();
    ASSERT_EQ(server.logins().size(), 1u);
    EXPECT_EQ(server.logins()[0], "guest");
    tm.keys("M-q");
    EXPECT_TRUE(tm.wait_exit()) << tm.screen();
}

// Quit on a shell's pty: no question, the program and the shell end.
TEST(LinuxHostE2E, QuitOnAShellEndsItAtOnce) {
    rig::TempDir dir;
    ASSERT_NO_FATAL_FAILURE(e2e::prepare_setup(dir));
    // The shell under a name of its own, to find it among the processes.
    const std::string mark = "kx-quit-" + std::to_string(getpid());
    ASSERT_EQ(symlink("/bin/bash", dir.file(mark).c_str()), 0);
    e2e::Tmux tm(korvex() + " /s '--com1=exec:./" + mark + " --norc -i'", dir.path(),
                 "HOME=" + dir.path() + " PS1='sh$ ' ");
    ASSERT_TRUE(tm.wait_for("sh$")) << tm.screen();
    // A process whose own name is the mark (not a command line naming it).
    auto running = [&] { return e2e::run("ps -eo args").find("\n./" + mark) != std::string::npos; };
    EXPECT_TRUE(running());
    tm.keys("M-q");
    ASSERT_TRUE(tm.wait_exit()) << tm.screen();
    EXPECT_EQ(tm.screen().find("hang up"), std::string::npos);
    bool gone = false;
    for (int i = 0; i < 100 && !gone; ++i) {
        gone = !running();
        if (!gone) usleep(20000);
    }
    EXPECT_TRUE(gone) << "the shell was hung up";
}

// Under the Linux choice: Del, Backspace and PgDn as od -c sees them, PgDn
// pages on in less (TERM=vt220, as a Linux serial console's getty sets it),
// and long command lines wrap.
TEST(LinuxHostE2E, KeysReachARealShellAsALinuxHostExpects) {
    rig::TempDir home;
    e2e::Tmux tm(korvex() + " /s " + kBash, home.path(), home_env(home));
    ASSERT_NO_FATAL_FAILURE(first_run(tm, 0));
    // The marks are computed, so the echo of the command line is not them.
    ASSERT_NO_FATAL_FAILURE(shell(
        tm, "stty raw -echo; echo $((40+2))ready; head -c 10 | od -An -c; stty sane; echo $((5*5))done",
        "42ready"));
    tm.keys("DC");
    tm.keys("BSpace");
    tm.keys("NPage");
    tm.text("x");
    ASSERT_TRUE(tm.wait_for("25done")) << tm.screen();
    // Delete is xterm's ESC [ 3 ~, Backspace DEL.
    EXPECT_NE(tm.screen().find(" 033   [   3   ~ 177 033   [   6   ~   x"), std::string::npos) << tm.screen();

    // The first page and less's prompt, then the second page.
    ASSERT_NO_FATAL_FAILURE(shell(tm, "clear; seq 1 300 > nums; TERM=vt220 less nums", "\n23\nnums"));
    tm.keys("NPage");
    ASSERT_TRUE(tm.wait_for("\n46\n:")) << tm.screen();
    EXPECT_EQ(tm.screen().find("\n1\n"), std::string::npos) << tm.screen();
    tm.text("q");

    // Backspace erases in the shell's line editor and the tty's cooked mode.
    tm.text("echo abcX");
    tm.keys("BSpace");
    tm.keys("Enter");
    ASSERT_TRUE(tm.wait_for("\nabc\n")) << tm.screen();
    // A command line longer than 80 columns wraps instead of overwriting.
    const std::string long_arg(90, 'w');
    ASSERT_NO_FATAL_FAILURE(shell(tm, "echo " + long_arg + " | wc -c", "\n91\n"));
    EXPECT_NE(tm.screen().find(std::string(80 - 9, 'w') + "\n" + std::string(90 - 71, 'w')),
              std::string::npos)
        << tm.screen();
    tm.keys("M-q");
    EXPECT_TRUE(tm.wait_exit()) << tm.screen();
}

// A capture of a UTF-8 file holds its bytes as they are, characters the
// screen cannot show too.
TEST(LinuxHostE2E, CaptureOfAUtf8FileIsByteForByte) {
    rig::TempDir home;
    const std::string text =
        "h\xc3\xa9llo w\xc3\xb6rld \xe2\x94\x80\xe2\x94\x82\xe2\x94\x8c\xe2\x94\x90\n"
        "price 5 \xe2\x82\xac \xe2\x9c\x93 na\xc3\xafve\n";
    home.write("utf8.txt", text);
    e2e::Tmux tm(korvex() + " /s " + kBash, home.path(), home_env(home));
    ASSERT_NO_FATAL_FAILURE(first_run(tm, 0));
    tm.keys("M-f");
    ASSERT_TRUE(tm.wait_for("Capture Text")) << tm.screen();
    tm.text("c");
    ASSERT_TRUE(tm.wait_for("Select a path and a new file name")) << tm.screen();
    tm.text("cap.log");
    tm.keys("Enter");
    ASSERT_TRUE(tm.wait_gone("Select a path")) << tm.screen();
    ASSERT_NO_FATAL_FAILURE(shell(tm, "echo BEGIN; cat utf8.txt; echo END", "\nEND\n"));
    tm.keys("M-f");
    ASSERT_TRUE(tm.wait_for("Capture Text")) << tm.screen();
    tm.text("c");
    ASSERT_TRUE(tm.wait_gone("Capture Text")) << tm.screen();
    const std::string cap = home.read("cap.log");
    const size_t from = cap.rfind("BEGIN\r\n"), to = cap.rfind("END\r\n");
    ASSERT_NE(from, std::string::npos) << cap;
    ASSERT_NE(to, std::string::npos) << cap;
    std::string want;
    for (char ch : text) want += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
    EXPECT_EQ(cap.substr(from + 7, to - from - 7), want);
    tm.keys("M-q");
    EXPECT_TRUE(tm.wait_exit()) << tm.screen();
}

// The README's first command, from its Quick start, run as written (the
// program it builds is this build's) in an empty directory with a fresh
// home: a working session on any machine.
TEST(LinuxHostE2E, TheReadmesFirstCommandEndsInAWorkingSession) {
    std::ifstream in(std::string(KX_SOURCE_DIR) + "/README.md");
    std::string line, command;
    bool quick = false;
    while (std::getline(in, line) && command.empty()) {
        if (line.rfind("## Quick start", 0) == 0) quick = true;
        else if (quick && line.rfind("    ", 0) == 0) command = line.substr(4);
    }
    ASSERT_FALSE(command.empty()) << "no command in the README's Quick start";
    const std::string run = command.substr(command.rfind("&& ") == std::string::npos ? 0 : command.rfind("&& ") + 3);
    const std::string built = "./build/korvex";
    ASSERT_EQ(run.rfind(built, 0), 0u) << run;
    rig::TempDir empty, home;
    e2e::Tmux tm(korvex() + run.substr(built.size()), empty.path(), home_env(home));
    ASSERT_NO_FATAL_FAILURE(first_run(tm, 0));
    ASSERT_TRUE(tm.wait_for("Press Enter to Continue")) << tm.screen();
    tm.keys("Enter");
    ASSERT_TRUE(tm.wait_gone("Press Enter to Continue")) << tm.screen();
    // The login shell's prompt, then a command; it runs where the program
    // was started.
    bool prompt = false;
    for (int i = 0; i < 250 && !prompt; ++i) {
        const std::string sc = tm.screen();
        const std::string rows = sc.substr(std::min(sc.size(), sc.find('\n') + 1));
        prompt = rows.find_first_of("$#") != std::string::npos;
        if (!prompt) usleep(20000);
    }
    ASSERT_TRUE(prompt) << tm.screen();
    ASSERT_NO_FATAL_FAILURE(shell(tm, "echo ok-$((6*7)) in $PWD", "ok-42 in " + empty.path()));
    tm.keys("M-q");
    EXPECT_TRUE(tm.wait_exit()) << tm.screen();
}

// A host that cannot be reached: "Cannot connect" over the reason; once it
// listens, Alt-R opens the line and the status area says no more that no
// line is open.
TEST(LinuxHostE2E, AHostThatCannotBeReachedThenAltR) {
    int port = 0;
    int lfd = rig::listen_loopback(&port);
    ::close(lfd);  // nothing listens there now
    rig::TempDir dir;
    ASSERT_NO_FATAL_FAILURE(e2e::prepare_setup(dir));
    e2e::Tmux tm(korvex() + " /s --com1=tcp:127.0.0.1:" + std::to_string(port), dir.path(),
                 "HOME=" + dir.path() + " ");
    ASSERT_TRUE(tm.wait_for("Cannot connect")) << tm.screen();
    EXPECT_NE(tm.screen().find("Connection refused"), std::string::npos) << tm.screen();
    tm.keys("Enter");
    ASSERT_TRUE(tm.wait_for("No line open")) << tm.screen();
    int again = listen_at(port);
    ASSERT_GE(again, 0);
    tm.keys("M-r");
    ASSERT_TRUE(tm.wait_gone("No line open")) << tm.screen();
    EXPECT_EQ(tm.screen().find("Cannot connect"), std::string::npos) << tm.screen();
    tm.keys("M-q");
    EXPECT_TRUE(tm.wait_exit()) << tm.screen();
    ::close(again);
}

}  // namespace
