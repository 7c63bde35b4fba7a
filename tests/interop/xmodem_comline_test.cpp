// The program's own line (com_* on a pty, the reader thread, idle waits)
// under the engine, against lrzsz.
#include <gtest/gtest.h>

#include "settings/setup.h"
#include "serial/com.h"
#include "serial/port_map.h"
#include "xfer/xfer_front.h"
#include "xmodem_peer.h"

#include <unistd.h>

#include <memory>

using namespace xi;

namespace {

// lrzsz on a socket, relayed to a pty whose slave the program opens as COM1.
struct ComPeer {
    // sv[1] goes to the spawned lrzsz and the test closes its own copy. sv[0] belongs to the relay
    // and stays open until the destructor.
    int sv[2] = {-1, -1};
    linesim::Pty pty;
    std::unique_ptr<linesim::Relay> relay;
    ComPeer() {
        linesim::socket_pair(sv);
        relay = std::make_unique<linesim::Relay>(linesim::End{sv[0], sv[0]}, pty.end(),
                                                 linesim::Config{});
        relay->start();
        // Port 1 has to name this pty before the test calls com_open(1, ...), so a ComPeer is
        // built first. Closing beforehand means the port is not held open while its path changes.
        com_close();
        com_set_port_spec(1, pty.slave_path());
        live().baud_code = 1152;
        live().rts_cts = 0;
    }
    ~ComPeer() {
        // The port is closed while its pty still exists: the pty member is destroyed only after
        // this body has run.
        com_close();
        com_set_port_spec(1, "");
        relay->stop();
        close(sv[0]);
    }
};

}  // namespace

TEST(XmodemComLine, YmodemBatchBothWaysThroughTheSerialDriver) {
    rig::TempDir tx, rx, back;
    const std::string a = pattern(300000, 41), b = pattern(1000, 42);
    tx.write("a.bin", a);
    tx.write("b.bin", b);
    {
        ComPeer p;
        ASSERT_EQ(com_open(1, 'N', 1, 8, 1152, 0, 0, 15, 0), 0);
        pid_t pid = linesim::spawn_on_fd({"sb", "-q", "a.bin", "b.bin"}, p.sv[1], tx.path());
        // The child has its own copy. If this one stayed open, the relay would not see end of file
        // when sb exits.
        close(p.sv[1]);
        NullStatus st;
        XmEnv env{xfer_line(), st, xfer_disk_files(), false};
        XmMode m = xm::kYmodem;
        EXPECT_EQ(xm_receive_with(env, m, nullptr, rx.path().c_str()), kXmOk);
        EXPECT_EQ(linesim::wait_child(pid, 30000), 0);
    }
    EXPECT_TRUE(rx.read("a.bin") == a);
    EXPECT_TRUE(rx.read("b.bin") == b);
    {
        ComPeer p;
        ASSERT_EQ(com_open(1, 'N', 1, 8, 1152, 0, 0, 15, 0), 0);
        pid_t pid = linesim::spawn_on_fd({"rb", "-q", "-u"}, p.sv[1], back.path());
        close(p.sv[1]);
        // This half sends the files the first half stored, so comparing the result with a and b
        // checks both directions. Entries are built last to first because each points to the next.
        xfer_file_entry e2{"B.BIN", rx.file("b.bin"), nullptr};
        xfer_file_entry e1{"A.BIN", rx.file("a.bin"), &e2};
        NullStatus st;
        XmEnv env{xfer_line(), st, xfer_disk_files(), false};
        XmMode m = xm::kYmodem;
        EXPECT_EQ(xm_send_with(env, m, &e1), kXmOk);
        EXPECT_EQ(linesim::wait_child(pid, 30000), 0);
    }
    EXPECT_TRUE(back.read("A.BIN") == a);
    EXPECT_TRUE(back.read("B.BIN") == b);
}
