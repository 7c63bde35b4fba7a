// A pty cannot carry 7 data bits or parity; reopening it with such a format
// must still work (the kernel refuses a repeated request for it).
#include <gtest/gtest.h>

#include "rig/pty_peer.h"
#include "serial/com.h"
#include "serial/port_map.h"

namespace {

TEST(SerialPtyFormat, SevenEvenOneReopens) {
    rig::PtyPeer peer;
    com_close();
    com_set_port_spec(2, peer.slave_path());
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(com_open(2, 'E', 1, 7, 24, 0, 0, 3, 0), 0) << "open " << i;
        ASSERT_EQ(com_putc('x'), 0);
        com_close();
    }
    EXPECT_EQ(peer.receive(1000, "xxx"), "xxx");
    com_set_port_spec(2, "");
}

}  // namespace
