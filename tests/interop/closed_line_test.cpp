// A network line that closes under a running transfer ends it at once with
// "Connection closed": a real sender (sb, gkermit) on the far end of a TCP
// connection, relayed by the test, which closes the connection once part of
// the file has gone through.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "interop/kermit_peer.h"
#include "platform/clock.h"
#include "rig/net.h"
#include "rig/real_line_test.h"
#include "rig/rig.h"
#include "rig/tempdir.h"
#include "serial/com.h"
#include "settings/setup.h"
#include "settings/views.h"
#include "ui/attrs.h"
#include "xfer/context.h"
#include "xfer/protocols.h"

namespace {

// The sender runs on one end of a socket pair; the relay carries its bytes
// to the program's TCP connection and back, and closes the connection once
// `limit` bytes have gone to the program.
struct ClosingPeer {
    pid_t pid = -1;
    int tcp = -1, near = -1;
    size_t limit;
    std::atomic<size_t> carried{0};
    std::thread relay;

    ClosingPeer(int tcp_fd, size_t close_after, const std::string& dir, std::vector<std::string> argv)
        : tcp(tcp_fd), limit(close_after) {
        int sp[2];
        if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sp) != 0) return;
        near = sp[0];
        pid = fork();
        if (pid == 0) {
            close(tcp_fd);  // else the connection outlives the relay's close
            dup2(sp[1], 0);
            dup2(sp[1], 1);
            int null = open("/dev/null", O_WRONLY);
            dup2(null, 2);
            if (chdir(dir.c_str()) != 0) _exit(126);
            std::vector<char*> args;
            for (auto& a : argv) args.push_back(a.data());
            args.push_back(nullptr);
            execvp(args[0], args.data());
            _exit(127);
        }
        close(sp[1]);
        relay = std::thread([this] { run(); });
    }
    ~ClosingPeer() {
        if (relay.joinable()) relay.join();
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        if (near >= 0) close(near);
    }

    void run() {
        char buf[4096];
        for (;;) {
            pollfd p[2] = {{near, POLLIN, 0}, {tcp, POLLIN, 0}};
            if (poll(p, 2, 20000) <= 0) break;
            if (p[0].revents) {
                size_t room = limit - carried;
                ssize_t n = read(near, buf, std::min(sizeof buf, room));
                if (n <= 0) break;
                if (write(tcp, buf, static_cast<size_t>(n)) != n) break;
                carried += static_cast<size_t>(n);
                if (carried >= limit) break;
            }
            if (p[1].revents) {
                ssize_t n = read(tcp, buf, sizeof buf);
                if (n <= 0) break;
                if (write(near, buf, static_cast<size_t>(n)) != n) break;
            }
        }
        close(tcp);  // the end of the stream, mid-file
        tcp = -1;
    }
};

class ClosedLine : public rig::RealLineTest {
protected:
    void SetUp() override {
        RealLineTest::SetUp();
        setup_defaults();
        dlg_attrs_update();
        char cwd[4096];
        old_cwd_ = getcwd(cwd, sizeof cwd) ? cwd : ".";
    }
    void TearDown() override {
        RealLineTest::TearDown();
        com_set_port_spec(1, "");
        [[maybe_unused]] int r = chdir(old_cwd_.c_str());
    }
    // Opens COM1 on a loopback connection; the accepted end.
    int connect_line() {
        int port = 0;
        int lfd = rig::listen_loopback(&port);
        com_set_port_spec(1, "tcp:127.0.0.1:" + std::to_string(port));
        setup_block& l = live();
        l.com_port = 1;
        l.baud_code = 1152;
        l.rts_cts = 0;
        LineView v = line_view();
        EXPECT_EQ(com_reopen(v, v.xon_xoff, v.tx_timeout), 0);
        int fd = accept4(lfd, nullptr, nullptr, SOCK_CLOEXEC);
        close(lfd);
        return fd;
    }
    // Receives with the protocol while the sender's connection closes after
    // `after` bytes; how it ended.
    XferEnd receive(XferProtocolId id, const std::string& recv_dir, const std::string& send_dir,
                    std::vector<std::string> sender, size_t after, XferResult* result) {
        int fd = connect_line();
        EXPECT_GE(fd, 0);
        EXPECT_EQ(chdir(recv_dir.c_str()), 0);
        ClosingPeer peer(fd, after, send_dir, std::move(sender));
        XferRequest r;
        r.done_box = false;
        *result = xfer_receive(xfer_protocol(id), r);
        EXPECT_GE(peer.carried.load(), after) << "the connection closed before the point the test chose";
        return xfer::context().window_status.end;
    }
    std::string old_cwd_;
};

const std::string kData = kt::random_bytes(2 << 20, 9);

TEST_F(ClosedLine, YmodemReceiveEndsAtOnceWhenTheSenderCloses) {
    if (!kt::have_program("sb")) GTEST_SKIP() << "lrzsz is not installed";
    rig::TempDir send_dir, recv_dir;
    kt::write_file(send_dir.file("data.bin"), kData);
    XferResult result;
    XferEnd end = receive(XferProtocolId::Ymodem, recv_dir.path(), send_dir.path(), {"sb", "-k", "data.bin"},
                          60000, &result);
    EXPECT_EQ(result, XferResult::Failed);
    EXPECT_EQ(end.reason, XferReason::Closed);
    EXPECT_EQ(xfer_end_lines(false, end), (std::vector<std::string>{"Transfer failed", "Connection closed"}));
}

TEST_F(ClosedLine, KermitReceiveEndsAtOnceAndReportsThePartialFile) {
    if (!kt::have_program("gkermit")) GTEST_SKIP() << "gkermit is not installed";
    rig::TempDir send_dir, recv_dir;
    kt::write_file(send_dir.file("data.bin"), kData);
    XferResult result;
    XferEnd end = receive(XferProtocolId::Kermit, recv_dir.path(), send_dir.path(), {"gkermit", "-i", "-s", "data.bin"},
                          60000, &result);
    EXPECT_EQ(result, XferResult::Failed);
    EXPECT_EQ(end.reason, XferReason::Closed);
    ASSERT_FALSE(end.kept_name.empty());
    const std::string got = kt::read_file(recv_dir.file(end.kept_name));
    EXPECT_GT(got.size(), 0u);
    EXPECT_LT(got.size(), kData.size());
    EXPECT_EQ(static_cast<long long>(got.size()), end.kept_bytes);
    EXPECT_TRUE(kData.compare(0, got.size(), got) == 0) << "the kept part differs from what was sent";
    EXPECT_EQ(xfer_end_lines(false, end),
              (std::vector<std::string>{"Transfer failed: " + end.kept_name + " is incomplete, " +
                                            std::to_string(got.size()) + " bytes",
                                        "Connection closed"}));
}

}  // namespace
