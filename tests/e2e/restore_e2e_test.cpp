// The terminal is put back exactly when the program ends by Alt-Q, by a
// termination signal or by a crash signal.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "e2e/e2e_common.h"
#include "rig/tempdir.h"

namespace {

// The program on a pty of its own. out gathers the output of every read_until call, so text split
// between two reads is still found and the closing checks can search the whole run. There is no
// destructor: expect_restored reaps pid and closes master.
struct Child {
    pid_t pid = -1;
    int master = -1;
    std::string out;

    // Searches all of out, earlier calls' text included, but only after new bytes arrive. An empty
    // needle never matches, so the call then drains output until the time is up or the read fails,
    // as it does on Linux once the slave side is closed. The 20 ms poll keeps the deadline checked
    // while the program is silent.
    bool read_until(const std::string& needle, int ms) {
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < end) {
            pollfd p{master, POLLIN, 0};
            if (poll(&p, 1, 20) <= 0) continue;
            char buf[8192];
            ssize_t n = read(master, buf, sizeof buf);
            if (n <= 0) return false;
            out.append(buf, static_cast<size_t>(n));
            if (!needle.empty() && out.find(needle) != std::string::npos) return true;
        }
        return false;
    }
};

Child start(const rig::TempDir& dir, termios* before) {
    e2e::ship_data(dir);
    // A setup file already there: no first-run question.
    std::string setup(1690, '\0');
    setup[6] = 1;            // COM1
    setup[10] = 'N';
    setup[18] = 1;           // stop bits
    setup[20] = 8;           // data bits
    setup[22] = static_cast<char>(192);  // 19200
    setup[286] = 1;          // TTY
    setup[288] = 1;          // VT100 mode
    setup[290] = 2;          // new line mode off
    setup[294] = 2;          // wraparound off
    setup[572] = 1;          // Dow Jones over Telenet
    dir.write("kxsetup.dat", setup);
    Child c;
    winsize ws{};
    ws.ws_row = 25;
    ws.ws_col = 80;
    // The size goes in with the fork, so the program finds 80 by 25 from its first look at the
    // terminal.
    c.pid = forkpty(&c.master, nullptr, nullptr, &ws);
    if (c.pid == 0) {
        // This branch is a copy of the test process: _exit leaves without running its exit
        // handlers or flushing its buffers twice. The 127 then fails the exit status check in
        // expect_restored.
        if (chdir(dir.path().c_str()) != 0) _exit(127);
        setenv("TERM", "xterm-256color", 1);
        setenv("HOME", dir.path().c_str(), 1);
        std::string bin = e2e::korvex();
        execl(bin.c_str(), bin.c_str(), "/s", "--com1=memory", static_cast<char*>(nullptr));
        _exit(127);
    }
    tcgetattr(c.master, before);
    return c;
}

// Output is drained before waitpid, since a child blocked on a full pty could not end. With
// expect_signal 0 a normal exit with status 0 is required.
void expect_restored(Child& c, const termios& before, int expect_signal) {
    c.read_until("", 2000);  // to the end of output
    int status = 0;
    ASSERT_EQ(waitpid(c.pid, &status, 0), c.pid);
    if (expect_signal) {
        // The program has to die of the signal itself; a handler that tidied up and then called
        // exit would fail here.
        ASSERT_TRUE(WIFSIGNALED(status));
        EXPECT_EQ(WTERMSIG(status), expect_signal);
    } else {
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
    // Full-screen mode was left after it was entered.
    auto enter = c.out.rfind("\x1b[?1049h");
    auto leave = c.out.rfind("\x1b[?1049l");
    ASSERT_NE(enter, std::string::npos);
    ASSERT_NE(leave, std::string::npos);
    // The last of each sequence counts, so entering full-screen mode again without leaving it
    // would fail.
    EXPECT_GT(leave, enter);
    termios after{};
    // On Linux the master reports the slave side's modes, so they can still be read after the
    // child has gone.
    ASSERT_EQ(tcgetattr(c.master, &after), 0);
    EXPECT_EQ(after.c_lflag & (ICANON | ECHO | ISIG), before.c_lflag & (ICANON | ECHO | ISIG));
    EXPECT_EQ(after.c_iflag & (ICRNL | IXON), before.c_iflag & (ICRNL | IXON));
    EXPECT_EQ(after.c_oflag & OPOST, before.c_oflag & OPOST);
    // Every mode as before, as `stty -g` would print them.
    EXPECT_EQ(after.c_iflag, before.c_iflag);
    EXPECT_EQ(after.c_oflag, before.c_oflag);
    EXPECT_EQ(after.c_cflag, before.c_cflag);
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    // The length is given because c_cc may hold zero bytes, which would cut a plain C string
    // short.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(after.c_cc), NCCS),
              std::string(reinterpret_cast<const char*>(before.c_cc), NCCS));
    close(c.master);
}

TEST(TerminalRestore, AfterEachWayOut) {
    struct Case {
        const char* name;
        int signal;  // 0: Alt-Q
    } cases[] = {{"Alt-Q", 0},           {"SIGTERM", SIGTERM},     {"SIGHUP", SIGHUP},
                 {"SIGSEGV", SIGSEGV},   {"SIGUSR1", SIGUSR1},     {"SIGUSR2", SIGUSR2},
                 {"SIGALRM", SIGALRM},   {"SIGXCPU", SIGXCPU},     {"SIGVTALRM", SIGVTALRM},
                 {"SIGPROF", SIGPROF},   {"SIGIO", SIGIO},         {"SIGRTMIN", SIGRTMIN}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        rig::TempDir dir;
        termios before{};
        Child c = start(dir, &before);
        // The help hint shows that the main screen is up, so the signal or key meets a program
        // already in full-screen mode.
        ASSERT_TRUE(c.read_until("Alt-H for help", 5000)) << c.out;
        if (k.signal) {
            kill(c.pid, k.signal);
        } else {
            // Alt-Q reaches a terminal program as ESC then q; one write keeps the two bytes
            // together.
            ssize_t n = write(c.master, "\x1bq", 2);
            ASSERT_EQ(n, 2);
            // The in-memory line has carrier: the hang-up question, answered No.
            if (c.read_until("Do you want to hang up the line?", 2000)) {
                n = write(c.master, "\x1bn", 2);
                ASSERT_EQ(n, 2);
            }
        }
        expect_restored(c, before, k.signal);
    }
}

}  // namespace
