// Real lines that go away and lines whose parameters change: a TCP peer that
// closes and is reached again, a pty whose far end closes, bytes received
// while the format changes, the host's next output after a C-Kermit
// transfer, and lrzsz's rx answered at its first request.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "rig/net.h"
#include "app/line_watch.h"
#include "interop/kermit_peer.h"
#include "linesim/linesim.h"
#include "platform/clock.h"
#include "platform/idle.h"
#include "rig/real_line_test.h"
#include "rig/rig.h"
#include "rig/tempdir.h"
#include "serial/com.h"
#include "serial/port_map.h"
#include "settings/setup.h"
#include "settings/views.h"
#include "ui/attrs.h"
#include "xfer/xfer_front.h"
#include "xfer/kermit_front.h"

namespace {

bool wait_for(const std::function<bool()>& ok, int ms = 10000) { return rig::wait_for(ok, ms, 10); }

int listen_loopback(int* port) { return rig::listen_loopback(port); }

// A failed assertion here ends put alone; the calling test runs on, marked as failed.
void put(int fd, const std::string& s) { ASSERT_EQ(write(fd, s.data(), s.size()), static_cast<ssize_t>(s.size())); }

void non_blocking(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK); }

// Holds a pty's slave open for the test, so the peer's last bytes are not
// lost to the hang-up when it exits.
struct SlaveKept {
    int fd;
    // O_NOCTTY keeps this slave from becoming the test process's own controlling terminal.
    explicit SlaveKept(const std::string& path) : fd(open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC)) {}
    ~SlaveKept() {
        if (fd >= 0) close(fd);
    }
};

class LineLoss : public rig::RealLineTest {
protected:
    void SetUp() override {
        RealLineTest::SetUp();
        setup_defaults();
        dlg_attrs_update();
    }
    void TearDown() override {
        RealLineTest::TearDown();
        com_set_port_spec(1, "");
    }
    // Reads until `want` has arrived (or the time is up).
    std::string receive_until(const std::string& want, int ms = 10000) {
        wait_for([&] {
            uint8_t buf[4096];
            int k;
            while ((k = com_read(buf, sizeof buf)) > 0) got_.append(reinterpret_cast<char*>(buf), static_cast<size_t>(k));
            return got_.find(want) != std::string::npos;
        }, ms);
        return got_;
    }
    void open_live(const std::string& spec) {
        com_set_port_spec(1, spec);
        setup_block& l = live();
        l.com_port = 1;
        l.baud_code = 1152;
        l.rts_cts = 0;
        LineView v = line_view();
        ASSERT_EQ(com_reopen(v, v.xon_xoff, v.tx_timeout), 0);
    }
    std::string got_;
};

TEST_F(LineLoss, NetworkPeerClosesIsShownAndTheReconnectKeyReachesItAgain) {
    for (const char* kind : {"tcp:", "telnet:"}) {
        SCOPED_TRACE(kind);
        // Otherwise the hello left from the tcp round would satisfy the wait in the telnet round.
        got_.clear();
        int port = 0;
        // The socket listens before the port is opened, so the kernel can complete the connection
        // and accept may follow on this same thread.
        int lfd = listen_loopback(&port);
        open_live(kind + std::string("127.0.0.1:") + std::to_string(port));
        int first = accept(lfd, nullptr, nullptr);
        ASSERT_GE(first, 0);
        put(first, "hello");
        EXPECT_NE(receive_until("hello").find("hello"), std::string::npos);
        close(first);
        ASSERT_TRUE(wait_for([] { return com_line_state() == LineState::Closed; }));
        line_watch_pass();
        // The field is 14 columns wide: 12 letters and two blanks that wipe what stood there.
        EXPECT_EQ(rig::row_text(0, 42, 14), "Disconnected  ");
        EXPECT_NE(rig::row_text(0, 57, 23).find("offline"), std::string::npos);

        line_reconnect();  // Alt-R
        EXPECT_EQ(com_line_state(), LineState::Open);
        // The listener stayed open through the loss, so the reconnect arrives on the same port
        // number.
        int second = accept(lfd, nullptr, nullptr);
        ASSERT_GE(second, 0);
        put(second, "again");
        EXPECT_NE(receive_until("again").find("again"), std::string::npos);
        line_watch_pass();
        EXPECT_EQ(rig::row_text(0, 42, 14), std::string(14, ' '));
        EXPECT_EQ(rig::row_text(0, 57, 23).find("offline"), std::string::npos);
        close(second);
        close(lfd);
        com_close();
    }
}

TEST_F(LineLoss, PtyWhoseFarEndClosesIsClosed) {
    kt::Pty pty = kt::Pty::open();
    ASSERT_GE(pty.master, 0);
    open_live(pty.slave);
    EXPECT_EQ(com_line_state(), LineState::Open);
    // Closing the master hangs up the slave that the port has open, and the state must follow
    // without a read by the test.
    pty.close();
    EXPECT_TRUE(wait_for([] { return com_line_state() == LineState::Closed; }));
}

TEST_F(LineLoss, BytesArrivingWhileTheFormatChangesAreAllReceived) {
    linesim::Pty pty;
    open_live(pty.slave_path());
    put(pty.master(), "first ");
    ASSERT_NE(receive_until("first ").find("first "), std::string::npos);
    put(pty.master(), "second ");  // in the ring or the kernel's queue
    // A copy of the current view is changed to 7 data bits, even parity and 9600 baud, and the
    // open port is switched to it with bytes possibly still unread.
    LineView v = line_view();
    v.parity = 'E';
    v.data_bits = 7;
    v.baud_code = 96;
    EXPECT_EQ(com_reopen(v, 0, 15), 0);
    put(pty.master(), "third");
    // got_ still holds the first part, so the comparison covers the whole stream: a lost, doubled
    // or reordered byte fails it.
    EXPECT_EQ(receive_until("third"), "first second third");
}

// C-Kermit sends a file from a shell that then prints its exit status: that
// line arrives while the transfer's line settings are put back.
TEST_F(LineLoss, WhatTheHostPrintsAfterAKermitReceiveAppears) {
    if (!kt::have_program("kermit")) GTEST_SKIP() << "C-Kermit is not installed";
    rig::TempDir ours, theirs;
    char cwd[4096];
    std::string old_cwd = getcwd(cwd, sizeof cwd) ? cwd : ".";
    ASSERT_EQ(chdir(ours.path().c_str()), 0);
    const std::string data = kt::random_bytes(3000, 5);
    kt::write_file(theirs.file("f.bin"), data);
    kt::write_file(theirs.file("peer.ksc"),
                   "set delay 0\nset file type binary\nsend f.bin\nexit\n");
    kt::Pty peer_pty = kt::Pty::open();
    ASSERT_GE(peer_pty.master, 0);
    non_blocking(peer_pty.master);
    SlaveKept kept(peer_pty.slave);
    linesim::Pty ours_pty;
    linesim::Relay relay({peer_pty.master, peer_pty.master}, ours_pty.end(), linesim::Config{});
    relay.start();
    live().xon_xoff = 1;  // the Kermit front turns it off and on again
    open_live(ours_pty.slave_path());
    kt::Peer peer = kt::Peer::spawn({"sh", "-c", "kermit peer.ksc -Y -q; echo K-EXIT=$?"}, peer_pty.slave,
                                    theirs.path(), theirs.file("peer.log"));
    // Without the Done box (every Kermit transfer ends with one, and
    // nobody here presses Ok): the host's text is read once the receive returns.
    xfer_receive(xfer_protocol(XferProtocolId::Kermit), XferRequest{}.quiet());
    EXPECT_NE(receive_until("K-EXIT=", 30000).find("K-EXIT=0"), std::string::npos) << got_;
    EXPECT_EQ(peer.wait(10000), 0);
    EXPECT_TRUE(kt::read_file(ours.file("f.bin")) == data || kt::read_file(ours.file("F.BIN")) == data);
    relay.stop();
    peer_pty.close();
    [[maybe_unused]] int r = chdir(old_cwd.c_str());
}

// The test relays between rx's pty and the program's, noting what rx sent
// before the first block reached it.
struct WatchedRelay {
    int a, b;  // rx's master, the program's master
    std::atomic<bool> stop{false};
    // Guards before_first_block and block_seen, which the relay thread changes while the test may
    // be reading.
    std::mutex mu;
    std::string before_first_block;
    bool block_seen = false;
    std::thread th;
    WatchedRelay(int rx_master, int our_master) : a(rx_master), b(our_master) {
        th = std::thread([this] { run(); });
    }
    ~WatchedRelay() {
        // The thread looks at stop between polls of at most 20 ms, so the join needs no other
        // wake-up.
        stop = true;
        th.join();
    }
    static void write_all(int fd, const char* p, ssize_t n) {
        while (n > 0) {
            ssize_t w = write(fd, p, static_cast<size_t>(n));
            if (w > 0) {
                p += w;
                n -= w;
            } else {
                // The pty can't take more yet: wait up to 100 ms for room and try the rest again,
                // so a block is not cut short.
                pollfd out{fd, POLLOUT, 0};
                poll(&out, 1, 100);
            }
        }
    }
    void run() {
        char buf[4096];
        while (!stop) {
            pollfd fds[2] = {{a, POLLIN, 0}, {b, POLLIN, 0}};
            if (poll(fds, 2, 20) <= 0) continue;
            if (fds[0].revents & POLLIN) {
                ssize_t n = read(a, buf, sizeof buf);
                if (n > 0) {
                    // The bytes are noted before they are passed on, so a request the program has
                    // seen is already in the record.
                    std::lock_guard g(mu);
                    if (!block_seen) before_first_block.append(buf, static_cast<size_t>(n));
                    write_all(b, buf, n);
                }
            }
            if (fds[1].revents & POLLIN) {
                ssize_t n = read(b, buf, sizeof buf);
                if (n > 0) {
                    std::lock_guard g(mu);
                    // 0x01 opens a 128-byte XMODEM block and 0x02 a 1024-byte one. The first byte
                    // of a read is the one looked at.
                    if (buf[0] == 0x01 || buf[0] == 0x02) block_seen = true;
                    write_all(a, buf, n);
                }
            }
        }
    }
};

TEST_F(LineLoss, AnXmodemSendToRxIsStartedByItsFirstRequest) {
    rig::TempDir ours, theirs;
    const std::string data = kt::random_bytes(1000, 6);
    kt::write_file(ours.file("f.bin"), data);
    kt::Pty rx_pty = kt::Pty::open();
    ASSERT_GE(rx_pty.master, 0);
    SlaveKept kept(rx_pty.slave);
    linesim::Pty ours_pty;
    open_live(ours_pty.slave_path());
    WatchedRelay relay(rx_pty.master, ours_pty.master());
    kt::Peer rx = kt::Peer::spawn({"rx", "-c", "got.bin"}, rx_pty.slave, theirs.path(), theirs.file("rx.log"));
    // The user starts the send once rx has asked.
    ASSERT_TRUE(wait_for([] { return com_rx_count() > 0; }));
    std::string path = ours.file("f.bin");
    EXPECT_EQ(xfer_send(xfer_protocol(XferProtocolId::Xmodem), XferRequest::file(path).quiet()),
              XferResult::Complete)
        << kt::read_file(theirs.file("rx.log"));
    EXPECT_EQ(rx.wait(10000), 0);
    {
        std::lock_guard g(relay.mu);
        EXPECT_EQ(relay.before_first_block, "C") << "the first block answers rx's first request";
    }
    EXPECT_EQ(kt::read_file(theirs.file("got.bin")).substr(0, data.size()), data);
    rx_pty.close();
}

}  // namespace
