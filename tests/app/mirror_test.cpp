// The mirror socket: what may be replaced and what is refused, its mode,
// several clients reading what the line receives and writing to it, and a
// client that stops reading dropped without holding anything up.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "app/mirror.h"
#include "rig/tempdir.h"

namespace {

// Gives a connected blocking descriptor that the caller closes, or -1 with nothing left open. The
// address starts zeroed and the copy stops one byte short, so the path stays terminated; a longer
// one is cut.
int connect_to(const std::string& path) {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::strncpy(a.sun_path, path.c_str(), sizeof a.sun_path - 1);
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// A socket bound at path and closed without removing it: what a run that
// died leaves.
void leave_stale_socket(const std::string& path) {
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::strncpy(a.sun_path, path.c_str(), sizeof a.sun_path - 1);
    // bind creates the name in the file system and close does not remove it. With no listener
    // behind it, a later connect is refused, which sets it apart from a socket in use.
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    close(fd);
}

// Returns early on end of file or an error, and otherwise when the time is up, so a short result
// means the bytes did not come. It can return more than want, since a read takes whatever is
// there.
std::string read_for(int fd, size_t want, int ms = 3000) {
    std::string got;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (got.size() < want && std::chrono::steady_clock::now() < end) {
        pollfd p{fd, POLLIN, 0};
        // Waiting in 50 ms steps brings the loop back to check its deadline even when nothing
        // arrives.
        if (poll(&p, 1, 50) <= 0) continue;
        char buf[65536];
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n <= 0) break;
        got.append(buf, static_cast<size_t>(n));
    }
    return got;
}

// Tries f every 5 ms, 600 times for the default 3000 ms, and once more after the last sleep. f can
// run many times, so one that consumes something has to keep what it got.
template <class F>
bool eventually(F f, int ms = 3000) {
    for (int i = 0; i < ms / 5; ++i) {
        if (f()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return f();
}

void give(Mirror& m, const std::string& s) { m.received(reinterpret_cast<const uint8_t*>(s.data()), static_cast<int>(s.size())); }

TEST(Mirror, WhatItReplacesAndWhatItRefuses) {
    rig::TempDir dir;
    std::string why;
    {
        dir.write("file", "keep");
        Mirror m;
        EXPECT_FALSE(m.open(dir.file("file"), &why));
        EXPECT_EQ(why, dir.file("file") + " exists and is not a socket left by an earlier run");
        EXPECT_EQ(dir.read("file"), "keep");
    }
    {
        leave_stale_socket(dir.file("stale"));
        Mirror m;
        ASSERT_TRUE(m.open(dir.file("stale"), &why)) << why;
        struct stat st {};
        ASSERT_EQ(stat(dir.file("stale").c_str(), &st), 0);
        EXPECT_TRUE(S_ISSOCK(st.st_mode));
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        // m is still open here, so the same path that was replaced a moment ago must now be
        // refused.
        Mirror second;
        EXPECT_FALSE(second.open(dir.file("stale"), &why)) << "a socket someone answers on";
        EXPECT_EQ(why, dir.file("stale") + " is in use by another program");
        m.close();
        EXPECT_NE(access(dir.file("stale").c_str(), F_OK), 0) << "removed at the end";
    }
    {
        // Mode 0500 lets the directory be searched but not written, so no socket can be created in
        // it.
        ASSERT_EQ(mkdir(dir.file("ro").c_str(), 0500), 0);
        Mirror m;
        const bool opened = m.open(dir.file("ro/m.sock"), &why);
        // Root is not held back by the mode bits, so for root either result is accepted.
        if (geteuid() != 0) {
            EXPECT_FALSE(opened);
            EXPECT_EQ(why, dir.file("ro/m.sock") + ": Permission denied");
        }
        m.close();
        EXPECT_FALSE(Mirror().open(dir.file("no/such/m.sock"), &why));
        EXPECT_EQ(why, dir.file("no/such/m.sock") + ": No such file or directory");
    }
}

TEST(Mirror, ClientsReadWhatArrivesAndWriteToTheLine) {
    rig::TempDir dir;
    Mirror m;
    std::string why;
    ASSERT_TRUE(m.open(dir.file("m.sock"), &why)) << why;
    const int a = connect_to(dir.file("m.sock")), b = connect_to(dir.file("m.sock"));
    const int c = connect_to(dir.file("m.sock"));
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    ASSERT_GE(c, 0);
    // connect can return before the other side has accepted, so the test waits for the count
    // before it sends what each client must see.
    ASSERT_TRUE(eventually([&] { return m.client_count() == 3; }));
    give(m, "login: ");
    // The explicit length keeps the NUL, where a plain C string would end. With the 7 bytes before
    // it this makes the 9 read below.
    give(m, std::string("\0\xff", 2));
    EXPECT_EQ(read_for(a, 9), std::string("login: \0\xff", 9));
    EXPECT_EQ(read_for(b, 9), std::string("login: \0\xff", 9));
    ASSERT_EQ(write(c, "root\r", 5), 5);
    ASSERT_EQ(write(a, "x", 1), 1);
    std::string in;
    // The 5 and 1 bytes may come out over several calls, so they are added up until all 6 are in.
    EXPECT_TRUE(eventually([&] {
        in += m.take_input();
        return in.size() >= 6;
    }));
    // Nothing orders the writes of two clients against each other, so both orders are right.
    EXPECT_TRUE(in == "root\rx" || in == "xroot\r") << in;
    close(b);
    EXPECT_TRUE(eventually([&] { return m.client_count() == 2; })) << "a client that left";
    EXPECT_TRUE(m.take_notices().empty()) << "leaving is no news";
    close(a);
    close(c);
}

TEST(Mirror, AClientThatStopsReadingIsDropped) {
    rig::TempDir dir;
    Mirror m;
    std::string why;
    ASSERT_TRUE(m.open(dir.file("m.sock"), &why)) << why;
    // The slow client connects first, which makes it client 1 in the notice checked below.
    const int slow = connect_to(dir.file("m.sock")), reader = connect_to(dir.file("m.sock"));
    ASSERT_TRUE(eventually([&] { return m.client_count() == 2; }));
    // The reader reads as it comes; the line delivers at its own pace
    // (kept within half a buffer of the reader, as a line far slower than
    // memory is), and never waits for the client that does not read.
    std::atomic<size_t> got{0};
    // Runs until read gives 0 or an error. The count is atomic because the main thread watches it
    // to set its pace.
    std::thread reading([&] {
        char buf[65536];
        for (ssize_t n; (n = read(reader, buf, sizeof buf)) > 0;) got += static_cast<size_t>(n);
    });
    const std::string chunk(4096, 'z');
    const size_t total = 10 * 1024 * 1024;
    for (size_t sent = 0; sent < total;) {
        give(m, chunk);
        // Raised before the comparison below: got never passes the new value, so the unsigned
        // difference cannot wrap.
        sent += chunk.size();
        while (sent - got > Mirror::kClientMax / 2) std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    EXPECT_TRUE(eventually([&] { return got == total; }, 10000)) << "the reading client has every byte: " << got;
    EXPECT_TRUE(eventually([&] { return m.client_count() == 1; })) << "the slow one dropped";
    // The mirror is still open, so the reading thread would block for ever in read; the shutdown
    // ends it and lets join return.
    shutdown(reader, SHUT_RDWR);
    reading.join();
    const auto notices = m.take_notices();
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0], "Mirror client 1 dropped: it did not read");
    // What the slow one got is at most its buffer and what the socket held.
    EXPECT_LT(read_for(slow, total, 500).size(), total / 2);
    close(slow);
    close(reader);
}

}  // namespace
