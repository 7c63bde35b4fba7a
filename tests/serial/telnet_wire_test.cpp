// The telnet line against a scripted server on a raw socket: what goes on
// the wire (IAC doubled, options, terminal type) and what the program gets.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <libtelnet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <thread>

#include "rig/net.h"
#include "platform/clock.h"
#include "platform/idle.h"
#include "rig/rig.h"
#include "serial/com.h"
#include "serial/port_map.h"

namespace {

// Runs the com_* calls on port 3 in the test thread while a second thread plays the host on a
// loopback socket. The fixture's listener exists before SetUp, which puts its port number into the
// port spec, so com_open connects to this test's own host. The host thread writes prepared bytes
// and collects the replies in a string that the test reads only after join, so the string needs no
// lock. A host that reads to end of file is released by com_dtr_off, because com_close alone keeps
// the connection up.
constexpr char IAC = '\xff', SB = '\xfa', SE = '\xf0', WILL = '\xfb', DO = '\xfd';
constexpr char BINARY = 0, ECHO_ = 1, SGA = 3, TTYPE = 24, NAWS = 31;

// Built from a character list, not a C string, so that option 0 (BINARY) stays in as a real byte:
// cmd(WILL, BINARY) is three bytes long.
std::string cmd(char verb, char opt) { return std::string{IAC, verb, opt}; }

bool wait_for(const std::function<bool()>& ok, int ms = 5000) { return rig::wait_for(ok, ms); }

class Listener {
public:
    Listener() {
        // Listening starts in the constructor, so the kernel can complete a connection before the
        // host thread has reached accept_one.
        fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // The port in the address is still 0, so the kernel picks a free one; getsockname then
        // reads back which it was.
        bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        listen(fd_, 1);
        socklen_t len = sizeof a;
        getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
    }
    ~Listener() { close(fd_); }
    int accept_one() { return accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC); }
    int port() const { return port_; }

private:
    int fd_ = -1;
    int port_ = 0;
};

// Reads from fd until pred(captured) holds or the peer closes.
std::string read_until(int fd, const std::function<bool(const std::string&)>& pred) {
    std::string got;
    char buf[4096];
    while (!pred(got)) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 5000) <= 0) break;
        ssize_t n = read(fd, buf, sizeof buf);
        if (n <= 0) break;
        got.append(buf, static_cast<size_t>(n));
    }
    return got;
}

class TelnetWire : public ::testing::Test {
protected:
    void SetUp() override {
        rig::reset();
        // The peer is a real thread on a real socket, so the waits here have to run on real time.
        // It comes after rig::reset so that the reset cannot undo it.
        platform::clock_use_real();
        com_close();
        com_set_port_spec(3, "telnet:127.0.0.1:" + std::to_string(listener_.port()));
        com_set_terminal_type("VT100");
    }
    void TearDown() override {
        com_close();
        com_set_port_spec(3, "");
        com_set_terminal_type("ANSI");
    }
    // Takes everything that is waiting on each pass, so it can return more than n bytes; after the
    // time-out in wait_for it returns fewer. Callers compare the whole string, so either case
    // fails the test.
    std::string receive(size_t n) {
        std::string got;
        wait_for([&] {
            while (com_rx_count() > 0) got.push_back(static_cast<char>(com_getc()));
            return got.size() >= n;
        });
        return got;
    }
    Listener listener_;
};

TEST_F(TelnetWire, IacDoubledOutUndoubledInOptionsAndTerminalType) {
    std::string wire;
    std::thread server([&] {
        int fd = listener_.accept_one();
        // The program should see four bytes of this: 'A', one 0xff from the doubled IAC, 'B' and
        // the CR. The CR comes last and the host then sends nothing more, so it has to be
        // delivered without waiting for the byte after it.
        std::string hello = cmd(WILL, ECHO_) + cmd(WILL, SGA) + cmd(DO, TTYPE) + cmd(DO, NAWS) +
                            std::string{IAC, SB, TTYPE, 1, IAC, SE} + "A" +
                            std::string{IAC, IAC} + "B\r";
        ssize_t w = write(fd, hello.data(), hello.size());
        (void)w;
        std::string want = std::string{'x', IAC, IAC, 'y'};
        // Reading stops only at the doubled form of the program's 0xff. The option answers sent
        // earlier are collected on the way, and the checks below look for them in the same string.
        wire = read_until(fd, [&](const std::string& s) { return s.find(want) != std::string::npos; });
        close(fd);
    });
    ASSERT_EQ(com_open(3, 'N', 1, 8, 96, 0, 0, 3, 0), 0);
    EXPECT_EQ(com_carrier(), 1);
    // The literal is split because "\xffB" would be read as one hex escape, B being a hex digit.
    EXPECT_EQ(receive(4), std::string("A\xff" "B\r"));
    const uint8_t out[] = {'x', 0xff, 'y'};
    // The count is in the program's bytes: 3, although the doubled IAC makes 4 on the wire.
    EXPECT_EQ(com_write(out, 3), 3);
    // The host thread writes to wire, so it must have finished before the string is searched.
    server.join();
    EXPECT_NE(wire.find(std::string{'x', IAC, IAC, 'y'}), std::string::npos);
    EXPECT_NE(wire.find(std::string{IAC, SB, TTYPE, 0} + "VT100" + std::string{IAC, SE}),
              std::string::npos);
    // The window size: the terminal area, 80 columns by 24 rows.
    EXPECT_NE(wire.find(cmd(WILL, NAWS) + std::string{IAC, SB, NAWS, 0, 80, 0, 24, IAC, SE}),
              std::string::npos);
    for (auto want : {cmd(WILL, BINARY), cmd(DO, BINARY), cmd(DO, SGA), cmd(DO, ECHO_),
                      cmd(WILL, TTYPE)})
        EXPECT_NE(wire.find(want), std::string::npos) << int(want[1]) << " " << int(want[2]);
    // The server closed: carrier off, and the line is still usable code-wise.
    EXPECT_TRUE(wait_for([] { return com_carrier() == 0; }));
    EXPECT_EQ(com_putc('z'), 0);
    com_close();
}

TEST_F(TelnetWire, DtrOffHangsUpAndTheNextOpenDialsAgain) {
    std::string first;
    std::thread server([&] {
        int fd = listener_.accept_one();
        // End of file arrives only at com_dtr_off. The close and reopen in between stay on this
        // first connection, and the host does not accept a second one until then.
        first = read_until(fd, [](const std::string&) { return false; });  // until EOF
        close(fd);
        fd = listener_.accept_one();
        ssize_t w = write(fd, "again", 5);
        (void)w;
        read_until(fd, [](const std::string&) { return false; });
        close(fd);
    });
    ASSERT_EQ(com_open(3, 'N', 1, 8, 96, 0, 0, 3, 0), 0);
    com_close();
    ASSERT_EQ(com_open(3, 'N', 1, 8, 96, 0, 0, 3, 0), 0) << "a close keeps the connection";
    EXPECT_EQ(com_carrier(), 1);
    com_dtr_off();
    EXPECT_EQ(com_carrier(), 0);
    com_dtr_on();
    com_close();
    ASSERT_EQ(com_open(3, 'N', 1, 8, 96, 0, 0, 3, 0), 0);
    // Only the second accepted connection sends "again", so these bytes show that the last open
    // really dialled.
    EXPECT_EQ(receive(5), "again");
    // Hanging up gives the host its end of file; without it, join would wait out the 5 s poll in
    // read_until.
    com_dtr_off();
    server.join();
}

// What a host sends, then the program's reading until the host closes.
std::string received_until_closed(Listener& listener, const std::string& hello, std::string* wire) {
    std::thread server([&] {
        int fd = listener.accept_one();
        size_t off = 0;
        // A write may take only part of a 10 MB string, so the rest is sent from the offset
        // reached.
        while (off < hello.size()) {
            ssize_t w = write(fd, hello.data() + off, hello.size() - off);
            if (w <= 0) break;
            off += static_cast<size_t>(w);
        }
        // Ends only the host's sending direction. The program sees the carrier drop, while the
        // host can still collect the answers to its options.
        shutdown(fd, SHUT_WR);
        *wire = read_until(fd, [](const std::string&) { return false; });
        close(fd);
    });
    std::string got;
    if (com_open(3, 'N', 1, 8, 96, 0, 0, 3, 0) == 0) {
        wait_for([&] {
            uint8_t buf[4096];
            for (int n; (n = com_read(buf, sizeof buf)) > 0;) got.append(reinterpret_cast<char*>(buf), static_cast<size_t>(n));
            // Both conditions are needed, since received bytes may still be waiting after the
            // carrier has dropped.
            return com_carrier() == 0 && com_rx_count() == 0;
        }, 20000);
        com_dtr_off();
    }
    server.join();
    return got;
}

// A subnegotiation far longer than any option needs (10 MB) is dropped
// whole: nothing of it reaches the terminal as data.
TEST_F(TelnetWire, AnOverLongSubnegotiationNeverShowsAsData) {
    const std::string hello = "before" + std::string{IAC, SB, TTYPE} + std::string(10u << 20, 'x') +
                              std::string{IAC, SE} + "after";
    std::string wire;
    EXPECT_EQ(received_until_closed(listener_, hello, &wire), "beforeafter");
}

// A host that starts a compressed stream (MCCP2) after we refused it
// (DONT COMPRESS2 to its WILL): what follows is shown as it came, never
// inflated (200 KB of NULs once arrived as 200 MB).
TEST_F(TelnetWire, ARefusedCompressionIsNeverInflated) {
    std::string hello = cmd(WILL, '\x56');
    static const telnet_telopt_t opts[] = {{-1, 0, 0}};
    telnet_t* t = telnet_init(
        opts,
        [](telnet_t*, telnet_event_t* ev, void* user) {
            if (ev->type == TELNET_EV_SEND) static_cast<std::string*>(user)->append(ev->data.buffer, ev->data.size);
        },
        0, &hello);
    // From here the library's output is the MCCP2 marker and then compressed data. The handler
    // appends it to hello behind the WILL, so the host goes ahead without waiting for the refusal.
    telnet_begin_compress2(t);
    const std::string nuls(200000, '\0');
    telnet_send(t, nuls.data(), nuls.size());
    telnet_free(t);  // ends the compressed stream
    std::string wire;
    const std::string got = received_until_closed(listener_, hello, &wire);
    // Data shown as it came cannot be longer than what was sent, whereas inflating it would give
    // at least the 200,000 NULs.
    EXPECT_LE(got.size(), hello.size());
    EXPECT_NE(wire.find(cmd('\xfe', '\x56')), std::string::npos) << "DONT COMPRESS2";
}

}  // namespace
