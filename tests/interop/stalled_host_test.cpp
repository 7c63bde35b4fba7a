// Real lines whose far end floods VT102 cursor-position requests and never
// reads: a pty and a TCP connection on 127.0.0.1. The program keeps taking
// keys, a typed key gives up at the transmit time-out, and the replies it
// let out are a small part of what was asked for.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "rig/net.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/idle.h"
#include "rig/program.h"
#include "rig/pty_peer.h"
#include "serial/com.h"
#include "serial/com_internal.h"
#include "serial/port_map.h"
#include "settings/setup.h"
#include "term/vt.h"

namespace {

constexpr size_t kFloodBytes = 8u << 20;  // 2 M requests: 16 MB of replies if all went
const std::string kRequest = "\x1b[6n";

// A small window, as a host far away that has stopped reading; on loopback
// the default buffers take megabytes first.
int listen_loopback(int* port) { return rig::listen_loopback(port, 16384); }

// Writes the flood to fd, never reading; stops early if the program stops
// taking bytes for 20 s (which fails the test).
void flood(int fd, std::atomic<size_t>* written) {
    std::string chunk;
    for (int i = 0; i < 4096; ++i) chunk += kRequest;
    while (*written < kFloodBytes) {
        pollfd p{fd, POLLOUT, 0};
        if (poll(&p, 1, 20000) <= 0) return;
        ssize_t n = write(fd, chunk.data(), chunk.size());
        if (n > 0) *written += static_cast<size_t>(n);
        else if (n < 0 && errno != EAGAIN && errno != EINTR) return;
    }
}

size_t drain(int fd) {
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    size_t total = 0;
    char buf[65536];
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 500) <= 0) return total;
        ssize_t n = read(fd, buf, sizeof buf);
        if (n <= 0) return total;
        total += static_cast<size_t>(n);
    }
}

void run_flood(rig::Program& p, int peer_fd) {
    std::atomic<size_t> written{0};
    std::thread writer(flood, peer_fd, &written);
    bool key_pushed = false;
    uint64_t until = platform::millis() + 120000;
    while (platform::millis() < until) {
        if (!key_pushed && written > kFloodBytes / 2) {
            platform::console().push_key(rig::ch('k'));
            key_pushed = true;
        }
        p.run();
        if (written >= kFloodBytes && com_rx_count() == 0) break;
        platform::idle_for(5);
    }
    writer.join();
    EXPECT_GE(written.load(), kFloodBytes);
    EXPECT_TRUE(platform::console().queue_empty());  // the key was taken, not left behind
    EXPECT_GT(serial::com_line().replies_dropped(), 0u);

    // Typing to the stalled host gives up (-2) once its buffers are full
    // (TCP may still take a little as the far kernel packs its queue); a
    // key queued before the wait is still there for the main loop after it.
    platform::console().push_key(rig::ch('j'));
    int r = 0;
    const std::string chunk(4096, 'z');
    const auto* bytes = reinterpret_cast<const uint8_t*>(chunk.data());
    for (int i = 0; i < 16384 && r != -2; ++i) r = com_write(bytes, static_cast<int>(chunk.size()));
    EXPECT_EQ(r, -2);
    EXPECT_TRUE(platform::console().key_waiting());
    p.run();
    EXPECT_TRUE(platform::console().queue_empty());

    // What reached the host is what its buffers held plus the small queue:
    // far below the replies asked for.
    size_t replies = drain(peer_fd);
    EXPECT_LT(replies, kFloodBytes / kRequest.size() * 8 / 4) << replies;
}

class StalledHostLine : public ::testing::Test {
protected:
    void SetUp() override {
        program = std::make_unique<rig::Program>();
        platform::set_idle_hook(nullptr);
        platform::clock_use_real();
        live().emulation = 4;
        live().vt102 = 1;
        live().local_echo = 1;
        vt_reset_live();
    }
    void TearDown() override {
        com_close();
        program.reset();
    }
    std::unique_ptr<rig::Program> program;
};

TEST_F(StalledHostLine, Pty) {
    rig::PtyPeer peer;
    com_set_port_spec(1, peer.slave_path());
    program->reopen();
    ASSERT_TRUE(com_is_open());
    run_flood(*program, peer.master_fd());
}

TEST_F(StalledHostLine, Tcp) {
    int port = 0;
    int lfd = listen_loopback(&port);
    com_set_port_spec(1, "tcp:127.0.0.1:" + std::to_string(port));
    program->reopen();
    ASSERT_TRUE(com_is_open());
    int fd = accept4(lfd, nullptr, nullptr, SOCK_CLOEXEC);
    ASSERT_GE(fd, 0);
    run_flood(*program, fd);
    close(fd);
    close(lfd);
}

}  // namespace
