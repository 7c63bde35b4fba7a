// The real program run unattended from a shell, with no terminal at all
// (setsid, standard input from /dev/null, standard output a pipe): a fake
// board on a pty logged into by a script, each way the script can end as
// its exit status; transfers from the shell to rb and rz and from C-Kermit,
// complete and with the peer killed; mirror clients reading and writing,
// and one that stops reading while 10 MB arrive; bad command lines.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <regex>
#include <string>
#include <thread>

#include "e2e/e2e_common.h"
#include "rig/pattern.h"
#include "rig/tempdir.h"

namespace {

using e2e::korvex;

// status stays -1 when the shell did not exit normally, so it cannot pass for an exit status of
// the program.
struct Ran {
    int status = -1;
    std::string out, err;
};

// Runs the shell text (written to run.sh) in dir with HOME there, in a
// session of its own with no terminal (setsid), standard input from
// /dev/null unless the text gives its own, standard output through a pipe;
// two minutes at most.
Ran run(const rig::TempDir& dir, const std::string& command) {
    dir.write("run.sh", command + "\n");
    const std::string d = "'" + dir.path() + "'";
    // Two shells read this text: the sh behind std::system, then bash. The backslash before
    // ${PIPESTATUS[0]} keeps the first from expanding it. Bash is needed for that variable, which
    // gives the status of the timeout command; a plain pipeline would report that of cat. The cd
    // comes first, so run.sh, err.txt and out.txt are all in dir.
    const std::string full = "bash -c \"cd " + d + " && HOME=" + d +
                             " timeout -s KILL 120 setsid -w sh run.sh </dev/null 2>err.txt | cat >out.txt;"
                             " exit \\${PIPESTATUS[0]}\"";
    Ran r;
    const int w = std::system(full.c_str());
    r.status = WIFEXITED(w) ? WEXITSTATUS(w) : -1;
    r.out = dir.read("out.txt");
    r.err = dir.read("err.txt");
    return r;
}

// The board stops at each read until a line arrives. The last read keeps it alive after the second
// prompt, so a script can finish before the line hangs up.
const char kBoard[] =
    "echo \"U-Boot 2027.01 (Jan 04 2027)\"\n"
    "echo \"Starting kernel ...\"\n"
    "sleep 0.3\n"
    "printf \"board login: \"\n"
    "read user\n"
    "echo \"Welcome, $user\"\n"
    "printf \"# \"\n"
    "read cmd\n"
    "[ \"$cmd\" = uname ] && echo Linux-board\n"
    "printf \"# \"\n"
    "read cmd\n";

std::string kx() { return korvex() + " --headless"; }

TEST(HeadlessE2e, AScriptLogsIntoABoardAndEndsWithItsStatus) {
    // Each case ends with a status of its own: 0 for a script that runs through, 2 for an IN that
    // times out, 5 from EXIT 5, 1 for a script error and 3 for a line that does not open.
    struct Case {
        const char* name;
        std::string script;
        std::string line;  // --com1
        int status;
        std::string err;  // standard error holds this
    } cases[] = {
        {"logs in and checks the reply",
         "IN \"login:\" 10\nOUT \"root\\r\"\nIN \"# \" 5\nOUT \"uname\\r\"\nIN \"Linux-board\" 5\nECHO \"board ok\"\n",
         "exec:sh board.sh", 0, "board ok\n"},
        {"the reply never comes", "IN \"login:\" 10\nOUT \"root\\r\"\nIN \"Password:\" 1\n", "exec:sh board.sh", 2,
         "korvex: Error line 3  <Script error IN - timed out on input>\n"},
        {"the script chooses", "IN \"login:\" 10\nEXIT 5\n", "exec:sh board.sh", 5, ""},
        {"a script error", "IN \"login:\" 10\nFROB\n", "exec:sh board.sh", 1,
         "korvex: Error line 2  <Script error - Unrecognizable command>\n"},
        {"no line", "EXIT 0\n", "/dev/nonexistent-tty", 3,
         "korvex: the line could not be opened: /dev/nonexistent-tty: No such file or directory\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rig::TempDir dir;
        dir.write("board.sh", kBoard);
        dir.write("check.kxs", c.script);
        const Ran r = run(dir, kx() + " --com1=\"" + c.line + "\" --script check.kxs --exit --log run.log --log-sent");
        EXPECT_EQ(r.status, c.status) << r.err;
        // The whole text is compared, so an empty err demands that nothing at all was written to
        // standard error.
        EXPECT_EQ(r.err, c.err);
        // With no line there is no board output to look for.
        if (c.status == 3) continue;
        // The board prints bare newlines; its pty turns each into \r\n.
        EXPECT_NE(r.out.find("U-Boot 2027.01 (Jan 04 2027)\r\nStarting kernel ...\r\n"), std::string::npos) << r.out;
        if (c.status == 0) {
            // The script sends "root\r", and the "root" after the prompt is the pty's echo of it.
            // The \r reaches the board as a newline, which is what ends its read.
            EXPECT_NE(r.out.find("board login: root\r\nWelcome, root\r\n# uname\r\nLinux-board"), std::string::npos)
                << r.out;
            // The log: a stamped line each, what was sent marked.
            const std::string log = dir.read("run.log");
            EXPECT_TRUE(std::regex_search(log, std::regex("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3} "
                                                          "< U-Boot 2027.01 \\(Jan 04 2027\\)\n")))
                << log;
            // "root" appears twice, as " > root" for what was sent and as " < root" for the echo.
            // In the log the prompt has a line to itself, while on standard output the echo
            // follows it on the same line.
            for (const char* line : {" < Starting kernel ...\n", " < board login: \n", " > root\n", " < root\n",
                                     " < Welcome, root\n", " > uname\n", " < Linux-board\n"})
                EXPECT_NE(log.find(line), std::string::npos) << line << log;
        }
    }
}

TEST(HeadlessE2e, StandardInputGoesOnTheLineAndTheRepliesStillGoOut) {
    rig::TempDir dir;
    // The host asks for the cursor position (the emulation still runs and
    // answers), shows the answer, then echoes a line of standard input and
    // hangs up, which ends the run.
    dir.write("host.sh",
              "stty -echo raw\n"
              "printf \"\\033[6n\"\n"
              "dd bs=1 count=6 2>/dev/null | od -An -c | tr -d \" \\n\"; echo\n"
              "stty -raw\n"
              "read line; echo \"host got [$line]\"\n");
    // The pipe takes the place of run's /dev/null. The one-second sleep gives the host time to
    // take the cursor report first; otherwise its dd could swallow the start of the piped line.
    const Ran r = run(dir, "(sleep 1; echo hello from stdin) | " + kx() + " --emulation=vt102 --com1=\"exec:sh host.sh\"");
    EXPECT_EQ(r.status, 0) << r.err;
    // The report is ESC [ 2 ; 1 R, just the six bytes dd waits for. Raw mode delivers them without
    // a newline, od shows ESC as 033 and tr removes the spaces between.
    EXPECT_NE(r.out.find("033[2;1R"), std::string::npos) << "the cursor report went out (as the full screen starts, on row 2): " << r.out;
    EXPECT_NE(r.out.find("host got [hello from stdin]"), std::string::npos) << r.out;
    EXPECT_EQ(r.err, "");
}

TEST(HeadlessE2e, BadCommandLinesAreUsageErrors) {
    rig::TempDir dir;
    // One valid file serves as script, file to send, mirror path and receive directory, so each
    // case fails only for the reason it names.
    dir.write("ok.kxs", "EXIT 0\n");
    ASSERT_EQ(std::system(("mkdir '" + dir.file("ascript") + "'").c_str()), 0);
    struct Case {
        std::string args;
        std::string err;
    } cases[] = {
        {"--script missing.kxs", "korvex: cannot read script missing.kxs: No such file or directory\n"},
        {"--script ascript --exit", "korvex: script ascript is a directory\n"},
        {"--headless --send ymodem ok.kxs --script ok.kxs",
         "korvex: a transfer from the command line and --script do not go together\n"},
        {"--mirror /proc/nonexistent/m.sock --com1=exec:true",
         "korvex: cannot make the mirror socket: /proc/nonexistent/m.sock: No such file or directory\n"},
        {"--mirror ok.kxs --com1=exec:true",
         "korvex: cannot make the mirror socket: " + dir.file("ok.kxs") + " exists and is not a socket left by an earlier run\n"},
        {"--receive ymodem ok.kxs", "korvex: ok.kxs is not a directory\n"},
        {"--send zmodem-x ok.kxs", "korvex: unknown protocol"},
        {"--exit", "korvex: --exit needs --script\n"},
        {"--log /proc/nonexistent/x.log --script ok.kxs", "korvex: cannot open the log /proc/nonexistent/x.log: No such file or directory\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const Ran r = run(dir, kx() + " " + c.args);
        EXPECT_EQ(r.status, 2);
        // Only the start is compared, because the unknown-protocol case lists just the beginning
        // of its message.
        EXPECT_EQ(r.err.substr(0, c.err.size()), c.err);
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << "one line: " << r.err;
        EXPECT_EQ(r.out, "");
    }
    // None of the refused commands may have touched the file, above all the one that named it as
    // the mirror socket.
    EXPECT_EQ(dir.read("ok.kxs"), "EXIT 0\n");
}

// The receiver works in "in", apart from the sources, so equal names do not collide. Neither 70000
// nor 1500 is a multiple of 128, so the last block carries padding; the files match exactly only
// if the receiver cuts them to the length in the Ymodem header.
TEST(HeadlessE2e, YmodemSendToRbAndRz) {
    for (const std::string peer : {"rb", "rz --ymodem"}) {
        SCOPED_TRACE(peer);
        rig::TempDir dir;
        dir.write("a.bin", rig::pattern(70000));
        dir.write("b.bin", rig::pattern(1500, 7));
        ASSERT_EQ(std::system(("mkdir '" + dir.file("in") + "'").c_str()), 0);
        Ran r = run(dir, korvex() + " --send ymodem a.bin b.bin --com1=\"exec:sh -c 'cd in && exec " + peer + "'\"");
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(dir.read("in/a.bin"), dir.read("a.bin"));
        EXPECT_EQ(dir.read("in/b.bin"), dir.read("b.bin"));
    }
}

// The line's shell writes its pid and then becomes rb through exec, so the pid in peer.pid is that
// of rb. The escaped \$\$ keeps the outer shell from putting in its own pid. The program runs in
// the background, and the closing "wait $k" makes its status the one that run returns.
TEST(HeadlessE2e, YmodemSendToAKilledReceiver) {
    rig::TempDir dir;
    // 4 MB, so that the transfer is still under way when the kill comes.
    dir.write("a.bin", rig::pattern(4 << 20));
    dir.write("b.bin", rig::pattern(1500, 7));
    ASSERT_EQ(std::system(("mkdir '" + dir.file("in") + "'").c_str()), 0);
    // rb is killed once its file has begun.
    const Ran r = run(dir, korvex() +
                               " --send ymodem a.bin b.bin --com1=\"exec:sh -c 'echo \\$\\$ >peer.pid; cd in && exec rb'\" & "
                               "k=$!; while [ ! -s in/a.bin ]; do sleep 0.02; done; kill -KILL $(cat peer.pid); wait $k");
    EXPECT_EQ(r.status, 1) << r.err;
    // b.bin was never begun, yet it is named too: every file not delivered counts as incomplete.
    EXPECT_NE(r.err.find("korvex: incomplete: a.bin\nkorvex: incomplete: b.bin\n"), std::string::npos) << r.err;
}

TEST(HeadlessE2e, KermitReceiveFromCKermit) {
    rig::TempDir dir;
    ASSERT_EQ(std::system(("mkdir '" + dir.file("in") + "' '" + dir.file("out") + "'").c_str()), 0);
    dir.write("out/data.bin", rig::pattern(200000));
    // As with rb, exec keeps the recorded pid valid for kermit; -i asks for a binary transfer and
    // -s names the file to send. Both runs below share this line.
    const std::string line = " --com1=\"exec:sh -c 'echo \\$\\$ >peer.pid; exec kermit -i -s out/data.bin'\"";
    Ran r = run(dir, korvex() + " --receive kermit in" + line);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(dir.read("in/data.bin"), dir.read("out/data.bin"));

    // Killed once the file has begun: the transfer fails, the file is named.
    dir.write("out/data.bin", rig::pattern(40 << 20));
    // The copy from the first run has to go: the loop below waits for a non-empty in/data.bin, and
    // a leftover would end it at once, killing the peer before the transfer began.
    ASSERT_EQ(std::system(("rm -f '" + dir.file("in/data.bin") + "'").c_str()), 0);
    r = run(dir, korvex() + " --receive kermit in" + line +
                     " & k=$!; while [ ! -s in/data.bin ]; do sleep 0.02; done; kill -KILL $(cat peer.pid); wait $k");
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("korvex: incomplete: data.bin\n"), std::string::npos) << r.err;
}

// The program makes its socket some time after it starts, so a failed connect is tried again with
// a new descriptor, up to 500 times at 10 ms, about five seconds. The caller closes the descriptor
// returned; -1 means that no try succeeded.
int connect_to(const std::string& path) {
    for (int i = 0; i < 500; ++i) {
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        // The structure is zeroed and one byte is held back, so the path stays terminated.
        std::strncpy(a.sun_path, path.c_str(), sizeof a.sun_path - 1);
        if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) return fd;
        close(fd);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return -1;
}

// Returns all that was read, including whatever follows the wanted text. On a time-out, an error
// or a closed connection it returns what it has so far, so callers must search the result
// themselves. The search covers the whole of it, so text split over two reads is still found.
std::string read_until(int fd, const std::string& until, int ms = 10000) {
    std::string got;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (got.find(until) == std::string::npos && std::chrono::steady_clock::now() < end) {
        pollfd p{fd, POLLIN, 0};
        // The short poll brings the loop back to the deadline check even when nothing arrives.
        if (poll(&p, 1, 50) <= 0) continue;
        char buf[65536];
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n <= 0) break;
        got.append(buf, static_cast<size_t>(n));
    }
    return got;
}

TEST(HeadlessE2e, MirrorClientsReadAndWrite) {
    rig::TempDir dir;
    dir.write("echo.sh", "stty -echo\nprintf \"ready\\n\"\nwhile read l; do echo \"got:$l\"; [ \"$l\" = bye ] && exit; done\n");
    // run returns only when the program has ended, so it needs a thread of its own while the
    // clients talk to the socket.
    std::thread prog([&] {
        const Ran r = run(dir, kx() + " --mirror m.sock --com1=\"exec:sh echo.sh\"");
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.out.find("got:hello"), std::string::npos) << r.out;
    });
    // a and b only read and c only writes, so a reply at a or b shows that c's input reached the
    // line and that the output went to the other clients. With echo off, "got:hello" can come only
    // from the script.
    const int a = connect_to(dir.file("m.sock")), b = connect_to(dir.file("m.sock"));
    const int c = connect_to(dir.file("m.sock"));
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    ASSERT_GE(c, 0);
    // Written again until both readers have it (a client is taken in by
    // the program's mirror thread a moment after it connects).
    std::string at_a, at_b;
    // Each round writes one more line and gives each reader up to a second; text gathered in
    // earlier rounds is kept.
    for (int i = 0; i < 10 && (at_a.find("got:hello") == std::string::npos || at_b.find("got:hello") == std::string::npos); ++i) {
        ASSERT_EQ(write(c, "hello\r", 6), 6);
        at_a += read_until(a, "got:hello", 1000);
        at_b += read_until(b, "got:hello", 1000);
    }
    EXPECT_NE(at_a.find("got:hello"), std::string::npos) << at_a;
    EXPECT_NE(at_b.find("got:hello"), std::string::npos) << at_b;
    // "bye" makes the script exit, which hangs up the line and lets the program end, so that the
    // join below returns.
    ASSERT_EQ(write(c, "bye\r", 4), 4);
    prog.join();
    for (int fd : {a, b, c}) close(fd);
    EXPECT_NE(access(dir.file("m.sock").c_str(), F_OK), 0) << "the socket is removed at the end";
}

TEST(HeadlessE2e, AMirrorClientThatStopsReadingIsDroppedAndTheLineGoesOn) {
    rig::TempDir dir;
    // 10 MB once a client has had time to connect, then an end mark.
    dir.write("flood.sh", "stty -echo -onlcr\nsleep 1\nhead -c 10000000 /dev/zero | tr \"\\\\000\" x\necho END\n");
    int slow = -1;
    // This client connects and then never reads. It needs a thread because run blocks below, and
    // slow may be looked at only after the join.
    std::thread client([&] { slow = connect_to(dir.file("m.sock")); });
    const Ran r = run(dir, kx() + " --mirror m.sock --com1=\"exec:sh flood.sh\"");
    client.join();
    EXPECT_EQ(r.status, 0) << r.err;
    // The 4 is "END\n". The script turns onlcr off, so the newline stays one byte; with it on, the
    // pty would add a \r.
    EXPECT_EQ(r.out.size(), 10000000u + 4) << "standard output has every byte";
    EXPECT_EQ(r.out.substr(r.out.size() - 4), "END\n");
    // The drop is reported once and leaves the exit status at 0.
    EXPECT_EQ(r.err, "korvex: Mirror client 1 dropped: it did not read\n");
    if (slow >= 0) close(slow);
}

}  // namespace
