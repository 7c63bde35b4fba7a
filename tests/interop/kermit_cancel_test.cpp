// Esc while C-Kermit sends us a file: our error packet ends C-Kermit at
// once, and none of its packets reaches what the terminal reads afterwards.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "interop/kermit_session.h"
#include "platform/clock.h"
#include "rig/rig.h"
#include "rig/tempdir.h"

namespace {

// Whether the process ends within the bound (reaped here).
bool exits_within(pid_t pid, std::chrono::milliseconds bound) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    for (;;) {
        int st = 0;
        if (waitpid(pid, &st, WNOHANG) == pid) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

}  // namespace

TEST(KermitCancel, EscInAReceiveEndsTheSendingCkermitAndNoPacketReachesTheTerminal) {
    rig::reset();
    platform::clock_use_real();
    if (!kt::have_program("kermit")) GTEST_SKIP() << "C-Kermit is not installed";
    rig::TempDir send_dir, recv_dir;
    kt::SessionConfig c;
    c.send_dir = send_dir.path();
    c.recv_dir = recv_dir.path();
    kt::write_file(c.send_dir + "/data.bin", kt::random_bytes(16 << 20, 9));  // far more than the test lasts
    kt::Pty pty = kt::Pty::open();
    ASSERT_GE(pty.master, 0);
    kt::Peer sender =
        kt::Peer::spawn(kt::ckermit_script(c, c.send_dir, "send data.bin"), pty.slave, c.send_dir, c.send_dir + "/peer.log");
    kt::RecordingStatus status;
    // Esc once some of the file has arrived; from then on C-Kermit has two
    // seconds to end.
    const std::string target = c.recv_dir + "/data.bin";
    std::atomic<bool> stop{false}, pressed{false}, ended{false};
    std::thread watcher([&] {
        for (int i = 0; i < 1200 && !stop; ++i) {
            struct stat st {};
            if (stat(target.c_str(), &st) == 0) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        status.cancel = KermitStatus::kCancelAll;
        pressed = true;
        ended = exits_within(sender.pid, std::chrono::milliseconds(2000));
    });
    char cwd[4096];
    const std::string back = getcwd(cwd, sizeof cwd) ? cwd : ".";
    ASSERT_EQ(chdir(c.recv_dir.c_str()), 0);
    KermitResult rc = KermitResult::Ended;
    std::string after;
    {
        rig::FdLine line(pty.master);  // keeps what the engine hands back to the terminal
        kermit::KermitParams params;
        rc = kermit_run(line, status, params, XferDirection::Receive, 'N', {}, nullptr);
        // What the terminal reads next: the bytes handed back, then
        // whatever still comes on the line.
        after = line.handed_back;
        const uint64_t until = platform::millis() + 500;
        while (platform::millis() < until) {
            uint8_t buf[512];
            int n = line.read(buf, sizeof buf);
            if (n > 0) after.append(reinterpret_cast<char*>(buf), static_cast<size_t>(n));
            else line.wait(until);
        }
    }
    [[maybe_unused]] int x = chdir(back.c_str());
    stop = true;
    watcher.join();
    if (ended) sender.pid = -1;  // reaped by the watcher
    else sender.wait(1000);
    pty.close();
    EXPECT_TRUE(pressed);
    EXPECT_EQ(rc, KermitResult::Cancelled);
    EXPECT_TRUE(ended) << "C-Kermit still ran two seconds after the Esc; its log:\n"
                       << kt::read_file(c.send_dir + "/peer.log");
    EXPECT_EQ(after.find('\x01'), std::string::npos) << "a packet reached the terminal";
    struct stat st {};
    EXPECT_NE(stat(target.c_str(), &st), 0) << "the partial file stays";
}
