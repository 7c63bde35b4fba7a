// A Ymodem batch to `rb` running on a pty, as a host shell runs it: rb
// flushes its terminal as it exits, which can throw away its answer to the
// zero header. Every file arrived, so the batch ends as complete.
#include <gtest/gtest.h>

#include "interop/kermit_peer.h"
#include "platform/clock.h"
#include "rig/fd_line.h"
#include "rig/rig.h"
#include "rig/tempdir.h"
#include "xfer/xmodem.h"
#include "xmodem_peer.h"

TEST(YmodemBatchEnd, BatchToRbOnAPtyEndsComplete) {
    rig::reset();
    platform::clock_use_real();
    if (!kt::have_program("rb")) GTEST_SKIP() << "lrzsz is not installed";
    rig::TempDir tx, rx;
    const std::string one = kt::random_bytes(3000, 1), two = kt::random_bytes(70000, 2);
    tx.write("1", one);
    tx.write("2", two);
    xfer_file_entry e2{"TWO.BIN", tx.file("2"), nullptr};
    xfer_file_entry e1{"ONE.BIN", tx.file("1"), &e2};
    kt::Pty pty = kt::Pty::open();
    ASSERT_GE(pty.master, 0);
    kt::Peer peer = kt::Peer::spawn({"rb", "-q", "-u"}, pty.slave, rx.path(), rx.file("rb.log"));
    int result = -99;
    {
        rig::FdLine line(pty.master);
        xi::NullStatus status;
        XmEnv env{line, status, xfer_disk_files(), false};
        XmMode mode = xm::kYmodem;
        result = xm_send_with(env, mode, &e1);
    }
    const int peer_exit = peer.wait(10000);
    pty.close();
    EXPECT_EQ(result, kXmOk);
    EXPECT_EQ(peer_exit, 0) << kt::read_file(rx.file("rb.log"));
    EXPECT_TRUE(kt::read_file(rx.file("ONE.BIN")) == one);
    EXPECT_TRUE(kt::read_file(rx.file("TWO.BIN")) == two);
}
