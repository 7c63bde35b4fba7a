// The built-in modem on COM2 against real peers on 127.0.0.1: Debian's
// telnetd (the rig's server, logged in to), a raw TCP echo, a real telnet
// client calling in, and hosts that refuse, close at once or do not resolve.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <libtelnet.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <dirent.h>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include "platform/clock.h"
#include "platform/idle.h"
#include "rig/net.h"
#include "rig/real_line_test.h"
#include "rig/rig.h"
#include "rig/telnet_server.h"
#include "rig/tempdir.h"
#include "serial/com.h"
#include "serial/port_map.h"
#include "settings/dirs.h"
#include "rig/printable.h"

namespace {

// A child process; killed and reaped when the object goes.
struct Child {
    // The pid stays -1 until spawn() has forked, and the destructor acts only on a pid above 0:
    // kill(-1, ...) would signal every process this user may signal.
    pid_t pid = -1;
    int in = -1, out = -1;  // its stdin and stdout (with stderr), when piped
    ~Child() {
        // The pipes are closed before the signal, and waitpid then blocks until the child has
        // ended, so no zombie outlives the test.
        if (in >= 0) close(in);
        if (out >= 0) close(out);
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }
};

// Starts argv with a PATH lookup and fills in c. When a pipe cannot be made or the fork fails,
// c->pid is left at -1, and the caller notices only by the peer not answering.
void spawn(Child* c, const std::vector<std::string>& argv, bool piped) {
    int pin[2] = {-1, -1}, pout[2] = {-1, -1};
    if (piped && (pipe(pin) != 0 || pipe(pout) != 0)) return;
    c->pid = fork();
    if (c->pid == 0) {
        if (piped) {
            dup2(pin[0], 0);
            dup2(pout[1], 1);
            dup2(pout[1], 2);
        }
        // execvp takes an array of mutable char pointers ended by a null one. The pointers lead
        // into argv's own strings, which stay valid in the child until the exec replaces its
        // memory.
        std::vector<char*> args;
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        // Reached only when the exec fails. _exit skips the exit handlers and stdio buffers copied
        // from the test process, which would otherwise run or be written a second time; 127 is the
        // shell's status for a command not found.
        _exit(127);
    }
    if (piped) {
        // The parent gives up the child's ends; while it still held pout[1], reading c->out could
        // never reach end of file.
        close(pin[0]);
        close(pout[1]);
        c->in = pin[1];
        c->out = pout[0];
        // Non-blocking, so the read loops inside wait_for come back with -1 when the child has
        // printed nothing more, and the time limit still counts.
        fcntl(c->out, F_SETFL, O_NONBLOCK);
    }
}

// Closing the listener at once leaves a port number on which nobody listens. That serves both for
// a server started there later and as an address that refuses a dial.
int free_port() {
    int port = 0;
    close(rig::listen_loopback(&port));
    return port;
}

// Waits until something listens on 127.0.0.1:port (without connecting:
// socat takes one connection only).
bool wait_listening(int port) {
    char hex[8];
    // The kernel's table writes ports as four upper-case hex digits. Port 8080 gives the needle
    // ":1F90 00000000:0000 0A": that local port, no remote end, and state 0A, which is LISTEN.
    std::snprintf(hex, sizeof hex, ":%04X", port);
    std::string needle = std::string(hex) + " 00000000:0000 0A";
    return rig::wait_for([&] {
        // Opened afresh on each try, since the table's text is made when it is read.
        std::ifstream in("/proc/net/tcp");
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str().find(needle) != std::string::npos;
    }, 5000);
}

// The inodes of the listening TCP sockets this process holds.
std::set<std::string> own_listening_sockets() {
    // Works in two steps: the inodes of all listening sockets come from the kernel's tables, then
    // those that one of this process's descriptors refers to are kept. The tables alone would also
    // count other processes' listeners.
    std::set<std::string> listening;
    for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        std::ifstream in(table);
        std::string line;
        // The first line holds the column titles.
        std::getline(in, line);
        while (std::getline(in, line)) {
            std::istringstream f(line);
            std::string sl, local, remote, st, q, t, r, uid, timeout, inode;
            // The inode is the tenth column; the queue pair and the timer pair each count as one
            // word because a colon joins them.
            f >> sl >> local >> remote >> st >> q >> t >> r >> uid >> timeout >> inode;
            if (st == "0A") listening.insert(inode);
        }
    }
    std::set<std::string> own;
    if (DIR* d = opendir("/proc/self/fd")) {
        while (dirent* e = readdir(d)) {
            char target[128];
            std::string path = std::string("/proc/self/fd/") + e->d_name;
            // readlink adds no terminating NUL, so the string is built from its length. It fails
            // for the entries "." and "..", which the next line then skips.
            ssize_t n = readlink(path.c_str(), target, sizeof target - 1);
            if (n <= 0) continue;
            std::string t(target, static_cast<size_t>(n));
            if (t.rfind("socket:[", 0) != 0) continue;
            // For "socket:[12345]", 14 characters long, this takes 14 - 9 = 5 characters from
            // position 8: "12345".
            std::string inode = t.substr(8, t.size() - 9);
            if (listening.count(inode)) own.insert(inode);
        }
        closedir(d);
    }
    return own;
}

class Modem : public rig::RealLineTest {
protected:
    void SetUp() override {
        RealLineTest::SetUp();
        // The tests write their kxmodem.cfg into this same directory, so each one dials with its
        // own number map and not with one left on the machine.
        dirs().help_dir = dir.path();
        com_set_port_spec(2, "modem");
    }
    void TearDown() override {
        RealLineTest::TearDown();
        // The port's spec and the terminal type are global to the program; without the reset the
        // next test in this process would inherit them.
        com_set_port_spec(2, "");
        com_set_terminal_type("ANSI");
    }
    // The 96 is the line rate in hundreds, which is why the calls below expect CONNECT 9600. A
    // fatal assertion in a helper leaves only the helper, so the test itself runs on after a
    // failed open.
    void open_port() { ASSERT_EQ(com_open(2, 'N', 1, 8, 96, 0, 0, 3, 0), 0) << com_open_error(); }
    void send(const std::string& s) {
        // The whole string has to be accepted by one com_write. Data too large for that needs a
        // loop over partial writes, as in the raw echo test.
        ASSERT_EQ(com_write(reinterpret_cast<const uint8_t*>(s.data()), static_cast<int>(s.size())),
                  static_cast<int>(s.size()));
    }
    void pump() {
        uint8_t buf[4096];
        int k;
        while ((k = com_read(buf, sizeof buf)) > 0) got.append(reinterpret_cast<char*>(buf), static_cast<size_t>(k));
    }
    // Waits until what arrived since the last take holds text; returns all
    // of it up to and including text and keeps the rest.
    std::string take_until(const std::string& text, int ms = 15000) {
        // Returning everything up to the text, and not just whether it came, lets callers compare
        // for equality and so catch unexpected bytes in front of it. With "2\r12\rabc" received,
        // asking for "12\r" returns "2\r12\r" and keeps "abc". After a timeout nothing is removed.
        size_t at = std::string::npos;
        rig::wait_for([&] {
            pump();
            at = got.find(text);
            return at != std::string::npos;
        }, ms);
        if (at == std::string::npos) {
            ADD_FAILURE() << "no [" << rig::printable(text) << "] in [" << rig::printable(got) << "]";
            return got;
        }
        std::string out = got.substr(0, at + text.size());
        got.erase(0, at + text.size());
        return out;
    }
    void pause(uint64_t ms) {
        // Waits through the program's idle call and not a plain sleep, so that its idle work goes
        // on; the clock is checked again in case the call returns early.
        uint64_t until = platform::millis() + ms;
        while (platform::millis() < until) platform::idle_until(until);
    }
    // The guard time before and after an escape, with S12 at 5 (100 ms).
    void escape() {
        // Needs ATS12=5 to have been sent before: 150 ms is longer than the 100 ms guard. No pause
        // follows the three plus signs, because waiting for OK sends nothing and so keeps the
        // second guard time.
        pause(150);
        send("+++");
        take_until("OK\r\n");
    }
    rig::TempDir dir;
    Child server;
    // Bytes received but not yet taken. Tests that compare a whole payload with it rely on the
    // last take having left it empty.
    std::string got;
};

TEST_F(Modem, DialsARealTelnetServerEscapesAndHangsUp) {
    rig::TelnetServer telnetd("echo \"WELCOME TERM=$TERM SIZE=$(stty size)\"; exec cat");
    ASSERT_TRUE(telnetd.start());
    open_port();
    com_set_terminal_type("VT102");
    send("ATS12=5\r");
    take_until("OK\r\n");
    EXPECT_EQ(com_carrier(), 0);
    EXPECT_EQ(com_line_kind(), serial::LineKind::modem);
    std::string dial = "ATDT127.0.0.1:" + std::to_string(telnetd.port()) + "\r";
    send(dial);
    // Echo is still on here, so the dial command comes back with its own \r before the result; the
    // other tests send ATE0 first and see the result alone.
    EXPECT_EQ(take_until("CONNECT 9600\r\n"), dial + "\r\nCONNECT 9600\r\n");
    EXPECT_EQ(com_carrier(), 1);
    EXPECT_EQ(com_line_state(), LineState::Open);
    take_until("login: ");
    send("guest\r");
    // The remote shell prints these from its own environment and terminal, so they show that the
    // terminal type set above, in lower case, and the 24 by 80 window size both crossed the telnet
    // negotiation.
    take_until("WELCOME TERM=vt102 SIZE=24 80");
    send("hello\r");
    take_until("hello");
    escape();
    send("ATO\r");
    take_until("CONNECT 9600\r\n");
    send("again\r");
    take_until("again");
    escape();
    send("ATH\r");
    take_until("OK\r\n");
    EXPECT_EQ(com_carrier(), 0);
    EXPECT_EQ(com_line_state(), LineState::NoCarrier) << "shown as Carrier lost";
    // After ATH there is no call to return to, unlike the ATO after the first escape.
    send("ATO\r");
    take_until("NO CARRIER\r\n");
    // A single login shows that the earlier ATO resumed the same connection and did not dial a new
    // one.
    EXPECT_EQ(telnetd.logins(), std::vector<std::string>{"guest"});
}

TEST_F(Modem, RawNumberFromTheMapEchoesEveryByte) {
    int port = free_port();
    dir.write("kxmodem.cfg", "# test\n555-1234 = 127.0.0.1:" + std::to_string(port) + " raw\n");
    spawn(&server, {"socat", "TCP-LISTEN:" + std::to_string(port) + ",bind=127.0.0.1,reuseaddr", "EXEC:cat"},
          false);
    open_port();
    ASSERT_TRUE(wait_listening(port));
    send("ATE0V0\r");
    // The command line is still echoed, as E0 takes effect only when the line is carried out. Then
    // comes the numeric OK, "0" with a bare \r.
    take_until("V0\r0\r");
    // The map has 555-1234; the number is found although its punctuation differs. The 12 expected
    // next is the numeric form of CONNECT 9600.
    send("ATDT(555) 1234\r");
    EXPECT_EQ(take_until("12\r"), "12\r");
    // A fixed seed gives the same bytes on each run: four rounds of all 256 values, then 60000
    // random ones, 61024 in all.
    std::mt19937 rng(16);
    std::string payload;
    for (int i = 0; i < 4; ++i)
        for (int b = 0; b < 256; ++b) payload.push_back(static_cast<char>(b));
    for (int i = 0; i < 60000; ++i) payload.push_back(static_cast<char>(rng()));
    size_t off = 0;
    while (off < payload.size()) {
        int w = com_write(reinterpret_cast<const uint8_t*>(payload.data() + off),
                          static_cast<int>(payload.size() - off));
        ASSERT_GE(w, 0);
        off += static_cast<size_t>(w);
        // The echo is drained while sending. If it were left until the end, the buffers on the way
        // back could fill, cat would stop reading, and com_write could go on accepting 0 bytes for
        // ever.
        pump();
    }
    ASSERT_TRUE(rig::wait_for([&] {
        pump();
        return got.size() >= payload.size();
    }, 15000)) << got.size() << " of " << payload.size();
    // EXPECT_TRUE and not EXPECT_EQ, so that a mismatch does not print both payloads in full.
    EXPECT_TRUE(got == payload) << "bytes differ";
}

// A telnet host on libtelnet that sends back every data byte it decodes
// (so what arrives has crossed telnet twice: IAC doubled and undoubled).
void telnet_echo(int lfd) {
    // Serves one connection on its own thread and returns when the peer hangs up or stays silent
    // for 15 seconds.
    int fd = accept4(lfd, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) return;
    static const telnet_telopt_t opts[] = {
        {TELNET_TELOPT_BINARY, TELNET_WILL, TELNET_DO},
        {TELNET_TELOPT_SGA, TELNET_WILL, TELNET_DO},
        {TELNET_TELOPT_ECHO, TELNET_WILL, TELNET_DONT},
        {-1, 0, 0},
    };
    // libtelnet does no socket work itself: decoded input arrives as a DATA event, and anything to
    // be put on the wire, including the answer made by telnet_send and the option replies, arrives
    // as a SEND event. user is the address of fd given to telnet_init.
    auto event = [](telnet_t* t, telnet_event_t* ev, void* user) {
        int sock = *static_cast<int*>(user);
        if (ev->type == TELNET_EV_DATA) telnet_send(t, ev->data.buffer, ev->data.size);
        if (ev->type == TELNET_EV_SEND) {
            size_t off = 0;
            while (off < ev->data.size) {
                ssize_t w = write(sock, ev->data.buffer + off, ev->data.size - off);
                if (w <= 0) break;
                off += static_cast<size_t>(w);
            }
        }
    };
    telnet_t* t = telnet_init(opts, event, 0, &fd);
    // Binary is asked for in both directions because plain telnet text gives CR a special meaning:
    // it must be followed by LF or NUL, so a lone CR would not pass unchanged.
    telnet_negotiate(t, TELNET_WILL, TELNET_TELOPT_BINARY);
    telnet_negotiate(t, TELNET_DO, TELNET_TELOPT_BINARY);
    char buf[4096];
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 15000) <= 0) break;
        ssize_t n = read(fd, buf, sizeof buf);
        if (n <= 0) break;
        telnet_recv(t, buf, static_cast<size_t>(n));
    }
    telnet_free(t);
    close(fd);
}

TEST_F(Modem, TelnetCarriesEveryByteValueBothWays) {
    int port = 0;
    int lfd = rig::listen_loopback(&port);
    std::thread host([lfd] { telnet_echo(lfd); });
    open_port();
    send("ATE0\r");
    take_until("OK\r\n");
    send("ATDT127.0.0.1:" + std::to_string(port) + "\r");
    take_until("CONNECT 9600\r\n");
    std::string payload;
    for (int round = 0; round < 8; ++round)
        for (int b = 0; b < 256; ++b) payload.push_back(static_cast<char>(b));
    // Sequences that look like telnet commands, such as ff fb 01 (IAC WILL ECHO), have to come
    // back as plain data. The length of 17 is given because the string contains a NUL, where a
    // plain C string would end.
    payload += std::string("\xff\xff\xff\r\0\r\n\r\xff\xfb\x01\xff\xfa\x18\x01\xff\xf0", 17);
    send(payload);
    ASSERT_TRUE(rig::wait_for([&] {
        pump();
        return got.size() >= payload.size();
    }, 15000)) << got.size() << " of " << payload.size();
    EXPECT_TRUE(got == payload) << "bytes differ";
    // The hang-up comes before the join: it makes the host's read return 0, which ends its loop
    // and lets the thread finish.
    com_dtr_off();
    host.join();
    close(lfd);
}

TEST_F(Modem, DialFailuresGiveTheResultsOfAModem) {
    int refused = free_port();
    int closing_port = 0;
    int closing = rig::listen_loopback(&closing_port);
    std::thread closer([&] {
        int fd = accept4(closing, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd >= 0) close(fd);
    });
    // A host whose queue is full: a connect there waits, as for a phone
    // nobody picks up, until S7 runs out.
    int full_port = 0;
    int full = rig::listen_loopback(&full_port);
    // A second listen on the same socket shrinks its queue to the minimum. The filler connection
    // then occupies it without ever being accepted, so Linux leaves further connects unanswered.
    listen(full, 0);
    int filler = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in fa{};
    fa.sin_family = AF_INET;
    fa.sin_port = htons(static_cast<uint16_t>(full_port));
    fa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(connect(filler, reinterpret_cast<sockaddr*>(&fa), sizeof fa), 0);
    dir.write("kxmodem.cfg", "42 = 127.0.0.1:" + std::to_string(refused) + "\n77 = 127.0.0.1:" +
                                 std::to_string(full_port) + "\n");
    open_port();
    send("ATE0\r");
    take_until("OK\r\n");
    struct Case {
        std::string dial, expect;
    } cases[] = {
        {"ATDT127.0.0.1:" + std::to_string(refused), "\r\nBUSY\r\n"},
        {"ATX2DT42", "\r\nNO CARRIER\r\n"},  // busy is not a word at X2
        {"ATX4DT5550199", "\r\nNO CARRIER\r\n"},  // in no map
        {"ATDTnonexistent.invalid:23", "\r\nNO CARRIER\r\n"},
        {"ATDT127.0.0.1:" + std::to_string(closing_port), "\r\nCONNECT 9600\r\n\r\nNO CARRIER\r\n"},
        {"ATD", "\r\nNO CARRIER\r\n"},
        {"ATDT127.0.0.1:notaport", "\r\nNO CARRIER\r\n"},
        {"ATS7=1DT127.0.0.1:" + std::to_string(full_port), "\r\nNO CARRIER\r\n"},
        {"ATS7=1DT77@", "\r\nNO ANSWER\r\n"},  // '@' asked for an answer
    };
    // The cases share one modem and their order matters: X2 holds until the next case sets X4, and
    // S7=1 shortens the wait for a connection from the case that sets it. Equality with the
    // expected text also shows that nothing else was printed.
    for (const auto& c : cases) {
        send(c.dial + "\r");
        EXPECT_EQ(take_until(c.expect, 30000), c.expect) << c.dial;
        EXPECT_EQ(com_carrier(), 0) << c.dial;
    }
    // The thread returns only after the case that dials closing_port has connected to it.
    closer.join();
    close(closing);
    close(filler);
    close(full);
}

TEST_F(Modem, AKeyEndsADialAndTheProgramNeverWaitsForIt) {
    int port = 0;
    int lfd = rig::listen_loopback(&port);
    open_port();
    // S8 is the length of a comma's pause in seconds, so the dial below cannot reach its connect
    // while the test runs.
    send("ATE0S8=60\r");
    take_until("OK\r\n");
    send("ATDT,127.0.0.1:" + std::to_string(port) + "\r");  // a minute's pause first
    pump();
    EXPECT_EQ(got, "") << "the dial goes on while the program runs";
    send("x");
    EXPECT_EQ(take_until("NO CARRIER\r\n"), "\r\nNO CARRIER\r\n");
    // A connection made would wait in the listener's queue and make it readable, so a poll with no
    // waiting time is enough to show there was none.
    pollfd p{lfd, POLLIN, 0};
    EXPECT_EQ(poll(&p, 1, 0), 0) << "nothing was dialled";
    close(lfd);
}

TEST_F(Modem, DtrDropHangsUpAndGarbageIsHarmless) {
    int port = 0;
    int lfd = rig::listen_loopback(&port);
    open_port();
    std::mt19937 rng(3);
    std::string junk;
    // Every byte value but A and a, so that no command line starts.
    for (int i = 0; i < 3000; ++i) {
        // The result lies between 1 and 255, so NUL is not in the junk either.
        char c = static_cast<char>(rng() % 255 + 1);
        if (c != 'A' && c != 'a') junk.push_back(c);
    }
    send(junk + "\rATE0\r");
    take_until("OK\r\n");
    send("AT&C0\r");
    take_until("OK\r\n");
    EXPECT_EQ(com_carrier(), 1) << "&C0: carrier always on";
    send("AT&C1\r");
    take_until("OK\r\n");
    EXPECT_EQ(com_carrier(), 0);
    send("AT" + std::string(1000, '7') + "\r");
    EXPECT_EQ(take_until("ERROR\r\n"), "\r\nERROR\r\n");
    send("ATDT127.0.0.1:" + std::to_string(port) + "\r");
    take_until("CONNECT 9600\r\n");
    // The kernel completes the connection in the listener's queue, which is why CONNECT can be
    // awaited first and the accept done afterwards on the same thread.
    int peer = accept4(lfd, nullptr, nullptr, SOCK_CLOEXEC);
    ASSERT_GE(peer, 0);
    EXPECT_EQ(com_carrier(), 1);
    com_dtr_off();
    EXPECT_EQ(com_carrier(), 0);
    char b[256];
    ssize_t n;
    do {
        // A return of 0 is an orderly close and -1 an error such as a reset, so the check after
        // the loop tells the two apart.
        n = recv(peer, b, sizeof b, 0);  // telnet's opening, then the end
    } while (n > 0);
    EXPECT_EQ(n, 0) << "the far end sees the hang-up";
    com_dtr_on();
    send("AT\r");
    EXPECT_EQ(take_until("OK\r\n"), "\r\nOK\r\n");
    close(peer);
    // Dial again at once after each hang-up; the second time the port was
    // closed with DTR off, and opening it raises DTR again.
    for (int again = 0; again < 3; ++again) {
        send("ATDT127.0.0.1:" + std::to_string(port) + "\r");
        EXPECT_EQ(take_until("CONNECT 9600\r\n"), "\r\nCONNECT 9600\r\n");
        com_dtr_off();
        EXPECT_EQ(com_carrier(), 0);
        if (again == 1) {
            com_close();
            open_port();
        } else {
            com_dtr_on();
        }
        // Takes this round's connection off the queue; it is still there to accept although the
        // caller has already hung up.
        close(accept4(lfd, nullptr, nullptr, SOCK_CLOEXEC));
    }
    close(lfd);
}

// The dialer's hang-up as a Hayes modem expects it: DTR off and on (which
// &D0 ignores), then + + + ten ticks apart, sixty ticks of quiet, the
// hang-up string a character every five ticks.
TEST_F(Modem, TheDialersHangUpSequenceEndsTheCall) {
    int port = 0;
    int lfd = rig::listen_loopback(&port);
    open_port();
    send("ATE0&D0\r");
    take_until("OK\r\n");
    send("ATDT127.0.0.1:" + std::to_string(port) + "\r");
    take_until("CONNECT 9600\r\n");
    int peer = accept4(lfd, nullptr, nullptr, SOCK_CLOEXEC);
    com_dtr_off();
    delay_ticks(10);
    com_dtr_on();
    delay_ticks(20);
    ASSERT_EQ(com_carrier(), 1) << "&D0: still on line";
    for (int i = 0; i < 3; ++i) {
        com_putc('+');
        delay_ticks(i < 2 ? 10 : 60);
    }
    pump();
    EXPECT_NE(got.find("\r\nOK\r\n"), std::string::npos) << rig::printable(got);
    // Both the port's buffer and the text already pumped are emptied, so that the OK of the escape
    // cannot be mistaken for the answer to ATH.
    com_flush_rx();
    got.clear();
    for (char c : std::string("ATH")) {
        com_putc(static_cast<uint8_t>(c));
        delay_ticks(5);
    }
    com_putc('\r');
    EXPECT_EQ(take_until("OK\r\n"), "\r\nOK\r\n");
    EXPECT_EQ(com_carrier(), 0);
    close(peer);
    close(lfd);
}

TEST_F(Modem, ListensOnlyWhenAsked) {
    // Taken as a baseline, because the test process may already hold listeners of its own.
    auto before = own_listening_sockets();
    open_port();
    send("AT\r");
    take_until("OK\r\n");
    EXPECT_EQ(own_listening_sockets(), before);
    com_close();
    int port = free_port();
    com_set_port_spec(2, "Modem:listen=" + std::to_string(port));  // the word in any case
    open_port();
    EXPECT_EQ(own_listening_sockets().size(), before.size() + 1);
    com_close();
    com_set_port_spec(2, "modem:frob");
    // An unknown word after "modem:" makes the open fail with 2, and the error text names the word
    // that would be accepted.
    EXPECT_EQ(com_open(2, 'N', 1, 8, 96, 0, 0, 3, 0), 2);
    EXPECT_NE(com_open_error().find("listen="), std::string::npos) << com_open_error();
}

// A real telnet client calls in: RING at once, ATA answers, text crosses
// both ways, a second caller is turned away, DTR off ends the call.
TEST_F(Modem, TelnetClientCallsIn) {
    int port = free_port();
    com_set_port_spec(2, "modem:listen=127.0.0.1:" + std::to_string(port));
    open_port();
    send("ATE0\r");
    take_until("OK\r\n");
    Child caller;
    spawn(&caller, {"telnet", "127.0.0.1", std::to_string(port)}, true);
    EXPECT_EQ(take_until("RING\r\n"), "\r\nRING\r\n");
    send("ATA\r");
    EXPECT_EQ(take_until("CONNECT 9600\r\n"), "\r\nCONNECT 9600\r\n");
    EXPECT_EQ(com_carrier(), 1);
    std::string from_caller = "typed by the caller\n";
    ASSERT_EQ(write(caller.in, from_caller.data(), from_caller.size()), static_cast<ssize_t>(from_caller.size()));
    take_until("typed by the caller");
    send("Welcome to Korvex host\r\n");
    std::string seen;
    EXPECT_TRUE(rig::wait_for([&] {
        char b[512];
        ssize_t n;
        while ((n = read(caller.out, b, sizeof b)) > 0) seen.append(b, static_cast<size_t>(n));
        return seen.find("Welcome to Korvex host") != std::string::npos;
    }, 10000)) << seen;

    // Another caller while connected: the line is busy.
    int second = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The connect succeeds even though the line is busy, since the kernel completes it before the
    // program sees it. The refusal shows only as the end of file that recv returns below.
    ASSERT_EQ(connect(second, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    char b;
    EXPECT_EQ(recv(second, &b, 1, 0), 0) << "closed at once";
    close(second);

    com_dtr_off();
    EXPECT_EQ(com_carrier(), 0);
    EXPECT_TRUE(rig::wait_for([&] {
        char buf[512];
        ssize_t n;
        while ((n = read(caller.out, buf, sizeof buf)) > 0) seen.append(buf, static_cast<size_t>(n));
        // This message comes from the telnet client itself; it is seen here because spawn() sends
        // both stdout and stderr to the one pipe.
        return seen.find("closed by foreign host") != std::string::npos;
    }, 10000)) << seen;
}

TEST_F(Modem, AutoAnswerAfterS0Rings) {
    int port = free_port();
    com_set_port_spec(2, "modem:listen=" + std::to_string(port));
    open_port();
    send("ATE0V0S0=2\r");
    // The echoed command ends in "2\r", so the first "0\r" is the result code. Taking it also
    // removes that "2\r", which would otherwise look like a ring: with V0, RING is "2" and CONNECT
    // 9600 is "12".
    take_until("0\r");
    Child caller;
    spawn(&caller, {"telnet", "127.0.0.1", std::to_string(port)}, true);
    EXPECT_EQ(take_until("12\r", 20000), "2\r2\r12\r") << "two rings, then CONNECT 9600";
    EXPECT_EQ(com_carrier(), 1);
}

}  // namespace
