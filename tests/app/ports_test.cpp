// The modem init string goes only to a port with a modem on it (the
// built-in modem, or a port the user marked), and a port that does not open
// says why.
#include <gtest/gtest.h>
#include <netdb.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <fcntl.h>
#include <string>

#include "rig/net.h"
#include "rig/rig.h"
#include "platform/clock.h"
#include "app/ports.h"
#include "app/startup.h"
#include "rig/program.h"
#include "rig/pty_peer.h"
#include "serial/com.h"
#include "serial/port_map.h"
#include "settings/setup.h"

namespace {

constexpr const char* kMark = "<end>";

int listen_loopback(int* port) { return rig::listen_loopback(port); }

// What arrives on fd up to the mark (or until nothing comes for 5 s).
std::string read_to_mark(int fd) {
    std::string got;
    while (got.find(kMark) == std::string::npos) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 5000) != 1) break;
        char buf[256];
        ssize_t n = read(fd, buf, sizeof buf);
        if (n <= 0) break;
        got.append(buf, static_cast<size_t>(n));
    }
    return got.substr(0, got.find(kMark));
}

// Opens COM1 on spec, sends the init string, then the mark.
void start_line(const std::string& spec) {
    com_close();
    com_set_port_spec(1, spec);
    ASSERT_EQ(open_live_port(), 0) << com_open_error();
    std::snprintf(live().init_string, sizeof live().init_string, "AT&FW1");
    send_init_string();
    com_puts(kMark);
}

TEST(InitString, OnlyAPortWithAModemGetsIt) {
    struct Case {
        const char* kind;
        bool marked;  // the user said a modem is on the port
        bool gets_it;
    } cases[] = {{"pty", false, false}, {"pty", true, true},     {"tcp", false, false},
                 {"telnet", false, false}, {"tcp", true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + (c.marked ? " marked" : ""));
        rig::Program p;
        com_set_port_modem(1, c.marked);
        std::string got;
        if (std::string(c.kind) == "pty") {
            rig::PtyPeer peer;
            ASSERT_NO_FATAL_FAILURE(start_line(peer.slave_path()));
            EXPECT_EQ(com_line_kind(), serial::LineKind::pty);
            got = peer.receive(5000, kMark);
            got = got.substr(0, got.find(kMark));
        } else {
            int port = 0;
            int lfd = listen_loopback(&port);
            ASSERT_NO_FATAL_FAILURE(start_line(std::string(c.kind) + ":127.0.0.1:" + std::to_string(port)));
            int fd = accept4(lfd, nullptr, nullptr, SOCK_CLOEXEC);
            ASSERT_GE(fd, 0);
            got = read_to_mark(fd);
            close(fd);
            close(lfd);
        }
        EXPECT_EQ(com_port_has_modem(), c.gets_it);
        // A telnet line sends its option negotiation first; no AT either way.
        EXPECT_EQ(got.find("AT&FW1") != std::string::npos, c.gets_it) << got;
        if (c.gets_it) {
            EXPECT_EQ(got, "AT&FW1\r");
        }
        com_close();
        com_set_port_spec(1, "memory");
    }
}

// Leaving a shell on a pty: no question (a pty's carrier always reads on),
// no guard times, no +++ATH or ATZ typed into the shell; DTR is dropped.
TEST(Leaving, ALineWithNoModemIsLeftAtOnceWithNothingSent) {
    rig::Program p;
    rig::PtyPeer peer;
    com_set_port_modem(1, false);
    ASSERT_NO_FATAL_FAILURE(start_line(peer.slave_path()));
    ASSERT_EQ(peer.receive(5000, kMark), kMark);
    const uint64_t t0 = platform::millis();
    shutdown_line();
    EXPECT_EQ(platform::millis() - t0, 0u) << "no wait on the virtual clock";
    EXPECT_EQ(peer.receive(200), "");
    for (int row = 0; row < 25; ++row) EXPECT_EQ(rig::row_text(row).find("hang up"), std::string::npos);
    com_close();
    com_set_port_spec(1, "memory");
}

TEST(OpenError, SaysWhatFailedAndWhy) {
    rig::Program p;
    int port = 0;
    int refusing = listen_loopback(&port);
    close(refusing);  // nothing listens on that port now
    const std::string refused = "127.0.0.1:" + std::to_string(port);
    rig::PtyPeer held;
    int holder = open(held.slave_path().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_EQ(flock(holder, LOCK_EX | LOCK_NB), 0);
    struct Case {
        std::string spec;
        int result;
        std::string reason;
        std::string also = "";  // another right answer, where the machine decides
    } cases[] = {
        {"/nonexistent/ttyKX9", 2, "/nonexistent/ttyKX9: No such file or directory"},
        {"/dev/null", 2, "/dev/null: not a serial device"},
        {"tcp:" + refused, 2, refused + ": Connection refused"},
        {"telnet:" + refused, 2, refused + ": Connection refused"},
        // A machine with no resolver at all cannot tell that the name is
        // unknown, only that it could not ask.
        {"tcp:nonexistent.invalid:23", 2, "nonexistent.invalid:23: Unknown host",
         std::string("nonexistent.invalid:23: ") + gai_strerror(EAI_AGAIN)},
        {"tcp:127.0.0.1", 2, "127.0.0.1: not HOST:PORT"},
        {"frob:x", 2, "frob:x: unknown port spec word \"frob\""},
        {"ttyUSB0", 2, "ttyUSB0: unknown port spec word \"ttyUSB0\""},
        {held.slave_path(), 3, held.slave_path() + ": in use by process " + std::to_string(getpid())},
    };
    for (const auto& c : cases) {
        com_close();
        com_set_port_spec(2, c.spec);
        EXPECT_EQ(com_open(2, 'N', 1, 8, 96, 0, 0, 3, 0), c.result) << c.spec;
        if (c.also.empty() || com_open_error() != c.also) {
            EXPECT_EQ(com_open_error(), c.reason);
        }
        EXPECT_FALSE(com_is_open());
    }
    close(holder);
    com_set_port_spec(2, "memory");
    EXPECT_EQ(com_open(2, 'N', 1, 8, 96, 0, 0, 3, 0), 0);
    EXPECT_EQ(com_open_error(), "") << "a success clears it";
    EXPECT_EQ(com_open(2, 'N', 1, 8, 96, 0, 0, 3, 0), 1);
    EXPECT_EQ(com_open_error(), "COM2 is already open");
    com_close();
    com_set_port_spec(2, "");
}

}  // namespace
