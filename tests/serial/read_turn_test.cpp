// The hand-over of a line's device between its reader thread and the main
// thread, on a pty whose master the test holds: every byte arrives once and
// in order whoever reads it, any wait but the terminal's batched one
// releases a parked reader, a parked reader still reads at the hold bound,
// and flow control stops the peer when the main thread reads.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <random>
#include <string>
#include <thread>

#include "platform/clock.h"
#include "platform/idle.h"
#include "rig/net.h"
#include "rig/pattern.h"
#include "rig/real_line_test.h"
#include "rig/rig.h"
#include "serial/com.h"
#include "serial/com_internal.h"
#include "serial/port_map.h"
#include "serial/read_turn.h"
#include "term/term_io.h"

namespace {

// Polls ok without the program's idle wait (which would release the reader).
bool until(const std::function<bool()>& ok, int ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!ok()) {
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

class ReadTurnPty : public rig::PtyTest {
protected:
    // baud_code as com_open takes it (1152: 115200 bit/s, 96: 9600, 3: 300).
    void open(int baud_code, int xon_xoff = 0) {
        ASSERT_EQ(com_open(1, 'N', 1, 8, baud_code, 0, xon_xoff, 3, 0), 0);
    }
    serial::ReadTurn& turn() { return serial::com_read_turn(); }
    void park() {
        ASSERT_TRUE(turn().park());
        ASSERT_TRUE(until([&] { return turn().parked(); }, 5000));
    }
    // Bytes the line's device holds, not yet read by anyone.
    int in_device() const {
        int n = 0;
        return ioctl(pty_->slave_keep, FIONREAD, &n) == 0 ? n : -1;
    }
    void written_to_device(int n) {
        ASSERT_TRUE(until([&] { return in_device() == n; }, 5000)) << in_device();
    }
};

TEST(HoldBound, TwoKiBAtTheLineSpeed) {
    struct Case {
        int baud;
        char parity;
        int data_bits, stop_bits;
        uint64_t ms;
    } cases[] = {
        {115200, 'N', 8, 1, 177}, {921600, 'N', 8, 1, 22}, {9600, 'E', 7, 1, 2133},
        {115200, 'N', 8, 2, 195}, {300, 'N', 8, 1, 68266},  {0, 'N', 8, 1, 1},
    };
    for (const auto& c : cases) {
        serial::LineParams p;
        p.baud = c.baud;
        p.parity = c.parity;
        p.data_bits = c.data_bits;
        p.stop_bits = c.stop_bits;
        const uint64_t ms = serial::hold_bound_ms(p);
        EXPECT_EQ(ms, c.ms) << c.baud;
        if (c.baud == 0) continue;
        // What arrives in that time at the line's speed: about 2 KiB, never more.
        const uint64_t bits = 1 + static_cast<uint64_t>(c.data_bits + c.stop_bits) + (c.parity != 'N');
        const uint64_t bytes = ms * static_cast<uint64_t>(c.baud) / (bits * 1000);
        EXPECT_LE(bytes, 2048u) << c.baud;
        EXPECT_GE(bytes, 2000u) << c.baud;
    }
}

TEST_F(ReadTurnPty, HoldBoundFollowsTheOpenLinesSpeed) {
    EXPECT_EQ(com_receive_hold_ms(), UINT64_MAX);
    open(1152);
    EXPECT_EQ(com_receive_hold_ms(), 177u);
    EXPECT_EQ(turn().bound_ms(), 177u);
    ASSERT_EQ(com_set_params('N', 1, 8, 96, 0, 0, 3), 0);
    EXPECT_EQ(com_receive_hold_ms(), 2133u);
    EXPECT_EQ(turn().bound_ms(), 2133u);
}

// The main thread parks, takes and releases at random while the far end
// (peer_fd) streams; both sides read some of it, and what the ring hands
// out is what was sent.
void hammer(int peer_fd, const std::string& sent) {
    serial::ReadTurn& turn = serial::com_read_turn();
    std::thread writer([&] {
        std::mt19937 rng(11);
        for (size_t off = 0, i = 0; off < sent.size(); ++i) {
            const size_t n = std::min<size_t>(1 + rng() % 64, sent.size() - off);
            ssize_t w = write(peer_fd, sent.data() + off, n);
            if (w > 0) off += static_cast<size_t>(w);
            if (i % 8 == 0) std::this_thread::sleep_for(std::chrono::microseconds(50));
        }
    });
    std::string got;
    std::mt19937 rng(5);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (got.size() < sent.size() && std::chrono::steady_clock::now() < end) {
        switch (rng() % 5) {
            case 0: turn.park(); break;
            case 1: turn.take(); break;
            case 2: turn.release(); break;
            case 3:
                turn.park();
                until([&] { return turn.parked() || !turn.park_asked(); }, 100);
                turn.take();
                break;
            default: std::this_thread::yield();
        }
        uint8_t buf[4096];
        for (int n; (n = com_read(buf, sizeof buf)) > 0;) got.append(reinterpret_cast<char*>(buf), static_cast<size_t>(n));
    }
    writer.join();
    turn.release();
    ASSERT_EQ(got.size(), sent.size());
    size_t first_wrong = 0;
    while (first_wrong < got.size() && got[first_wrong] == sent[first_wrong]) ++first_wrong;
    EXPECT_EQ(first_wrong, sent.size()) << "first wrong byte at " << first_wrong;
    EXPECT_GT(turn.taken(), 0u);            // the main thread read some
    EXPECT_LT(turn.taken(), sent.size());   // and the reader the rest
    EXPECT_EQ(serial::com_line().dropped(), 0u);
}

TEST_F(ReadTurnPty, EveryByteOnceAndInOrderWhoeverReads) {
    open(1152);
    hammer(pty_->master, rig::pattern(512 * 1024));
}

TEST_F(ReadTurnPty, EveryByteOnceAndInOrderWhoeverReadsATcpLine) {
    int port = 0;
    const int listener = rig::listen_loopback(&port);
    ASSERT_GE(listener, 0);
    com_set_port_spec(1, "tcp:127.0.0.1:" + std::to_string(port));
    open(1152);
    const int peer = accept(listener, nullptr, nullptr);
    ASSERT_GE(peer, 0);
    hammer(peer, rig::pattern(512 * 1024));
    com_close();
    close(peer);
    close(listener);
}

// The built-in modem on line to a host that sends no telnet commands (no
// IAC, and no CR NUL, which a host not in binary mode means as CR).
TEST_F(ReadTurnPty, EveryByteOnceAndInOrderWhoeverReadsTheBuiltInModem) {
    int port = 0;
    const int listener = rig::listen_loopback(&port);
    ASSERT_GE(listener, 0);
    com_set_port_spec(1, "modem");
    open(96);
    const std::string dial = "ATDT127.0.0.1:" + std::to_string(port) + "\r";
    ASSERT_EQ(com_puts(dial.c_str()), static_cast<int>(dial.size()));
    std::string answer;
    ASSERT_TRUE(rig::wait_for([&] {
        uint8_t buf[256];
        for (int n; (n = com_read(buf, sizeof buf)) > 0;) answer.append(reinterpret_cast<char*>(buf), static_cast<size_t>(n));
        return answer.find("CONNECT") != std::string::npos && answer.back() == '\n';
    }, 10000)) << answer;
    const int peer = accept(listener, nullptr, nullptr);
    ASSERT_GE(peer, 0);
    std::string sent = rig::pattern(512 * 1024);
    for (auto& c : sent)
        if (c == '\0' || c == '\r' || c == '\xff') c = 'x';
    hammer(peer, sent);
    com_close();
    close(peer);
    close(listener);
}

// At 300 bit/s the hold bound is over a minute: what ends the park is the wait.
TEST_F(ReadTurnPty, AnyOtherWaitReleasesTheReaderAtOnce) {
    struct Case {
        const char* name;
        std::function<void(uint64_t deadline)> wait;
    } cases[] = {
        {"idle_until", [](uint64_t d) { platform::idle_until(d); }},
        {"idle_until_input", [](uint64_t d) { platform::idle_until_input(d); }},
        {"a quiet frame", [](uint64_t d) { platform::idle_until_batched(d, 0); }},
    };
    open(3);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The terminal's batched wait parks the reader; it stays parked after.
        platform::idle_until_batched(platform::millis() + 1000, 5);
        ASSERT_TRUE(until([&] { return turn().parked(); }, 5000));
        write_master("x");
        written_to_device(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_EQ(com_rx_count(), 0);
        const uint64_t deadline = platform::millis() + 30000;
        c.wait(deadline);
        EXPECT_LT(platform::millis(), deadline);
        EXPECT_FALSE(turn().park_asked());
        EXPECT_TRUE(until([] { return com_rx_count() == 1; }, 5000));
        EXPECT_EQ(com_getc(), 'x');
    }
    EXPECT_EQ(turn().taken(), 0u);
}

// Inside the pass after a batched wait, the rest of a sequence that the
// frame's end cut is waited for as the stream's next frame: the reader stays
// parked and the main thread reads the rest itself. Any other wait ends the
// stream's rhythm, so the same wait after it releases the reader.
TEST_F(ReadTurnPty, TheRestOfACutSequenceComesWithTheNextFrame) {
    open(1152);
    platform::idle_until_batched(platform::millis() + 1000, 20);
    ASSERT_TRUE(until([&] { return turn().parked(); }, 5000));
    EXPECT_EQ(platform::last_stream_batch_ms(), 20u);
    std::thread later([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        write_master("Z");
    });
    com_timer_start();
    const int b = term_rx_next_byte();
    later.join();
    EXPECT_EQ(b, 'Z');
    EXPECT_TRUE(turn().park_asked());
    EXPECT_EQ(turn().taken(), 1u);

    platform::idle_until(platform::millis() + 1);
    EXPECT_EQ(platform::last_stream_batch_ms(), 0u);
    EXPECT_FALSE(turn().park_asked());
    write_master("Y");
    EXPECT_EQ(term_rx_next_byte(), 'Y');
    EXPECT_EQ(turn().taken(), 1u);
}

// Nobody ends the park and nobody takes: the reader reads by itself once
// the hold bound (2133 ms at 9600 bit/s) has passed, and parks again.
TEST_F(ReadTurnPty, AParkedReaderReadsAtTheHoldBound) {
    open(96);
    park();
    write_master("abc");
    written_to_device(3);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(com_rx_count(), 0);
    EXPECT_TRUE(until([] { return com_rx_count() == 3; }, 20000));
    EXPECT_TRUE(turn().park_asked());
    EXPECT_TRUE(until([&] { return turn().parked(); }, 5000));
    EXPECT_EQ(turn().taken(), 0u);
}

// The main thread's read runs the receive algorithm: one XOFF when more
// than 3072 bytes wait, none at 3072, and XON once the program reads below
// 1024.
TEST_F(ReadTurnPty, FlowControlStopsThePeerWhenTheMainThreadReads) {
    struct Case {
        int bytes;
        bool xoff;
    } cases[] = {{3072, false}, {3073, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        open(1152, 1);
        park();
        const uint64_t before = turn().taken();
        write_master(std::string(static_cast<size_t>(c.bytes), 'a'));
        written_to_device(c.bytes);
        turn().take();
        EXPECT_EQ(turn().taken() - before, static_cast<uint64_t>(c.bytes));
        EXPECT_EQ(com_rx_count(), c.bytes);
        EXPECT_EQ(serial::com_line().xoff_sent(), c.xoff);
        EXPECT_EQ(drain_master(100), c.xoff ? "\x13" : "");
        while (com_rx_count() > 1023) com_getc();
        com_getc();
        EXPECT_EQ(drain_master(100), c.xoff ? "\x11" : "");
        com_close();
    }
}

}  // namespace
