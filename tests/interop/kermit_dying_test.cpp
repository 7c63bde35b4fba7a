// C-Kermit dies in the middle of sending a file to us: the part that
// arrived stays under the file's name, and the end says it is incomplete
// and why.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "interop/kermit_session.h"
#include "platform/clock.h"
#include "rig/rig.h"
#include "rig/tempdir.h"

TEST(KermitDyingSender, PartialFileStaysAndIsReportedIncomplete) {
    rig::reset();
    platform::clock_use_real();
    if (!kt::have_program("kermit")) GTEST_SKIP() << "C-Kermit is not installed";
    rig::TempDir send_dir, recv_dir;
    kt::SessionConfig c;
    c.window = 1;
    c.send_dir = send_dir.path();
    c.recv_dir = recv_dir.path();
    const std::string data = kt::random_bytes(4 << 20, 5);  // far more than a few seconds hold
    kt::write_file(c.send_dir + "/data.bin", data);
    kt::Pty a = kt::Pty::open(), b = kt::Pty::open();
    kt::LineRelay::Config line;
    line.baud = 115200;
    kt::LineRelay relay(a.master, b.master, line);
    // A short packet time-out, so our receiver gives up soon after the
    // sender is gone.
    kt::Peer sender = kt::Peer::spawn(
        kt::ckermit_script(c, c.send_dir, "set receive timeout 2\nset send timeout 2\nsend data.bin"), a.slave,
        c.send_dir, c.send_dir + "/peer.log");
    // Killed once some of the file has arrived.
    const std::string target = c.recv_dir + "/data.bin";
    std::atomic<bool> stop{false};
    std::thread killer([&] {
        for (int i = 0; i < 600 && !stop; ++i) {
            struct stat st {};
            if (stat(target.c_str(), &st) == 0 && st.st_size > 20000) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        ::kill(sender.pid, SIGKILL);
    });
    KermitOutcome out;
    int rc = kt::run_ours(b.slave, c.recv_dir, XferDirection::Receive, "", 3, &out, b.master, line.baud);
    stop = true;
    killer.join();
    sender.wait(5000);
    relay.stop();
    a.close();
    b.close();
    EXPECT_EQ(rc, 0);
    EXPECT_TRUE(out.error);
    EXPECT_EQ(out.error_text, "Timed out.");
    EXPECT_EQ(out.files_done, 0);
    EXPECT_EQ(out.kept_name, "data.bin");  // C-Kermit capitalised the host's data.bin
    const std::string got = kt::read_file(target);
    EXPECT_GT(got.size(), 0u);
    EXPECT_LT(got.size(), data.size());
    EXPECT_EQ(static_cast<long long>(got.size()), out.kept_bytes);
    EXPECT_TRUE(data.compare(0, got.size(), got) == 0) << "the kept part differs from what was sent";
    EXPECT_EQ(xfer_end_lines(false, kermit_end(out, XferDirection::Receive)),
              (std::vector<std::string>{"Transfer failed: data.bin is incomplete, " + std::to_string(got.size()) +
                                            " bytes",
                                        "No answer from the sender"}));
}
