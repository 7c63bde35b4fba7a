// Network lines against servers on 127.0.0.1: a libtelnet server run by
// the test (every byte value both ways, byte-exact) and socat echoing raw
// TCP through cat.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <libtelnet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <random>
#include <string>
#include <thread>

#include "rig/net.h"
#include "platform/clock.h"
#include "platform/idle.h"
#include "rig/real_line_test.h"
#include "rig/rig.h"
#include "serial/com.h"
#include "serial/port_map.h"

namespace {

bool wait_for(const std::function<bool()>& ok, int ms = 10000) { return rig::wait_for(ok, ms); }

int listen_loopback(int* port) { return rig::listen_loopback(port); }

// Builds 1042 bytes: four rounds of 0 to 255 make 1024, and the two tails add 9 each. The tails
// put 0xFF, CR and NUL side by side, where telnet's escaping and CR handling could change data.
std::string every_byte_value() {
    std::string s;
    for (int round = 0; round < 4; ++round)
        for (int i = 0; i < 256; ++i) s.push_back(static_cast<char>(i));
    // The length is given because the text holds a NUL, which would end a plain C string early.
    // Nine also takes in the literal's own closing NUL, so this run ends in CR NUL.
    s += std::string("\xff\xff\xff\r\0\r\n\r", 9);
    s += std::string("\xff\xfb\x01\xff\xfa\x18\x01\xff\xf0", 9);  // text that looks like commands
    return s;
}

// A telnet server on libtelnet: negotiates like a BBS (WILL ECHO, WILL SGA,
// binary both ways, asks the terminal type), collects what the client
// sends, then sends the same payload back.
struct TelnetServer {
    std::string payload;
    std::string received;
    std::string ttype;
    bool binary_in = false, binary_out = false;
    int fd = -1;

    // Static because libtelnet takes a plain function pointer; the object comes back through user,
    // which serve() passes as this.
    static void event(telnet_t* t, telnet_event_t* ev, void* user) {
        auto* s = static_cast<TelnetServer*>(user);
        switch (ev->type) {
            case TELNET_EV_DATA: s->received.append(ev->data.buffer, ev->data.size); break;
            // libtelnet does no I/O of its own: negotiation and escaped data both leave through
            // here. write may take only part, so the loop goes on from off.
            case TELNET_EV_SEND: {
                size_t off = 0;
                while (off < ev->data.size) {
                    ssize_t w = write(s->fd, ev->data.buffer + off, ev->data.size - off);
                    if (w <= 0) break;
                    off += static_cast<size_t>(w);
                }
                break;
            }
            // A WILL for the terminal type is only the client's consent; the name itself must then
            // be requested, and it arrives later as TELNET_EV_TTYPE.
            case TELNET_EV_WILL:
                if (ev->neg.telopt == TELNET_TELOPT_TTYPE) telnet_ttype_send(t);
                if (ev->neg.telopt == TELNET_TELOPT_BINARY) s->binary_in = true;
                break;
            case TELNET_EV_DO:
                if (ev->neg.telopt == TELNET_TELOPT_BINARY) s->binary_out = true;
                break;
            case TELNET_EV_TTYPE:
                if (ev->ttype.cmd == TELNET_TTYPE_IS) s->ttype = ev->ttype.name;
                break;
            default: break;
        }
    }

    // Runs on the test's thread for one connection, and returns when the client hangs up or sends
    // nothing for 10 s.
    void serve(int listen_fd) {
        fd = accept4(listen_fd, nullptr, nullptr, SOCK_CLOEXEC);
        // Says what may be agreed to, the server's own side first, then the client's; -1 ends the
        // table. Binary is allowed here but not requested below, so binary_in and binary_out turn
        // true only when the client brings it up.
        static const telnet_telopt_t opts[] = {
            {TELNET_TELOPT_BINARY, TELNET_WILL, TELNET_DO},
            {TELNET_TELOPT_SGA, TELNET_WILL, TELNET_DO},
            {TELNET_TELOPT_ECHO, TELNET_WILL, TELNET_DONT},
            {TELNET_TELOPT_TTYPE, TELNET_WONT, TELNET_DO},
            {-1, 0, 0},
        };
        telnet_t* t = telnet_init(opts, &TelnetServer::event, 0, this);
        telnet_negotiate(t, TELNET_WILL, TELNET_TELOPT_ECHO);
        telnet_negotiate(t, TELNET_WILL, TELNET_TELOPT_SGA);
        telnet_negotiate(t, TELNET_DO, TELNET_TELOPT_TTYPE);
        char buf[4096];
        bool answered = false;
        for (;;) {
            pollfd p{fd, POLLIN, 0};
            if (poll(&p, 1, 10000) <= 0) break;
            ssize_t n = read(fd, buf, sizeof buf);
            if (n <= 0) break;
            telnet_recv(t, buf, static_cast<size_t>(n));
            // Answers once the payload and the terminal type are in, so the
            // client does not hang up with the type request still in flight.
            if (!answered && received.size() >= payload.size() && !ttype.empty()) {
                // telnet_send doubles each 0xFF, so the 1042-byte payload with its ten 0xFF goes
                // out as 1052 bytes, and the client must undo that.
                telnet_send(t, payload.data(), payload.size());
                answered = true;
            }
        }
        telnet_free(t);
        close(fd);
    }
};

class NetLine : public rig::RealLineTest {
protected:
    void TearDown() override {
        RealLineTest::TearDown();
        com_set_port_spec(2, "");
        com_set_terminal_type("ANSI");
    }
    // Empties the line at each look, so it can return more than n bytes; after 10 s it returns
    // what came, and the caller's comparison fails.
    std::string receive(size_t n) {
        std::string got;
        wait_for([&] {
            uint8_t buf[4096];
            int k;
            while ((k = com_read(buf, sizeof buf)) > 0) got.append(reinterpret_cast<char*>(buf), static_cast<size_t>(k));
            return got.size() >= n;
        });
        return got;
    }
};

TEST_F(NetLine, TelnetEveryByteValueBothWays) {
    int port = 0;
    int lfd = listen_loopback(&port);
    TelnetServer server;
    server.payload = every_byte_value();
    // The socket already listens, so the client can connect even before this thread reaches
    // accept.
    std::thread th([&] { server.serve(lfd); });

    com_set_terminal_type("VT102");
    com_set_port_spec(2, "telnet:127.0.0.1:" + std::to_string(port));
    ASSERT_EQ(com_open(2, 'N', 1, 8, 1152, 0, 0, 15, 0), 0);
    const std::string& p = server.payload;
    // The count returned is of payload bytes, without the escapes added on the wire.
    ASSERT_EQ(com_write(reinterpret_cast<const uint8_t*>(p.data()), static_cast<int>(p.size())),
              static_cast<int>(p.size()));
    std::string got = receive(p.size());
    EXPECT_EQ(got.size(), p.size());
    EXPECT_TRUE(got == p) << "received bytes differ";
    com_dtr_off();  // hang up: the server sees the end and stops
    // The server's thread fills received, ttype and the flags, so they are checked only after the
    // join.
    th.join();
    close(lfd);
    EXPECT_TRUE(server.received == p) << "sent bytes differ (" << server.received.size() << ")";
    EXPECT_EQ(server.ttype, "VT102");
    EXPECT_TRUE(server.binary_in);
    EXPECT_TRUE(server.binary_out);
    EXPECT_EQ(com_carrier(), 0);
}

TEST_F(NetLine, RawTcpThroughSocatEcho) {
    int port = 0;
    int lfd = listen_loopback(&port);
    close(lfd);  // socat takes the port
    std::string listen = "TCP-LISTEN:" + std::to_string(port) + ",bind=127.0.0.1,reuseaddr";
    pid_t pid = fork();
    if (pid == 0) {
        execlp("socat", "socat", listen.c_str(), "EXEC:cat", static_cast<char*>(nullptr));
        // Reached only when exec fails; _exit keeps the forked copy from running the test
        // program's exit handlers.
        _exit(127);
    }
    com_set_port_spec(2, "tcp:127.0.0.1:" + std::to_string(port));
    // socat needs a moment to start listening, so the open is retried for up to 5 s.
    ASSERT_TRUE(wait_for([] { return com_open(2, 'N', 1, 8, 1152, 0, 0, 3, 0) == 0; }, 5000));
    // The fixed seed gives the same 65536 bytes (64 chunks of 1024) on each run.
    std::mt19937 rng(7);
    std::string sent, got;
    for (int chunk = 0; chunk < 64; ++chunk) {
        std::string part(1024, '\0');
        for (auto& c : part) c = static_cast<char>(rng());
        ASSERT_EQ(com_write(reinterpret_cast<const uint8_t*>(part.data()), 1024), 1024);
        sent += part;
        got += receive(1024);
    }
    // The echo cannot be longer than what was sent, so the subtraction does not wrap.
    got += receive(sent.size() - got.size());
    EXPECT_TRUE(got == sent) << got.size() << " of " << sent.size();
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    EXPECT_TRUE(wait_for([] { return com_carrier() == 0; })) << "reset by the peer: carrier off";
}

}  // namespace
