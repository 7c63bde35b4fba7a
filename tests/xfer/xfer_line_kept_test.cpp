// The transfer entry points change the line's format on the open port: a
// start request that came before the transfer began is answered at once.
#include <gtest/gtest.h>

#include <string>

#include "rig/memory_port.h"
#include "rig/tempdir.h"
#include "serial/memory_line.h"
#include "xfer/xfer_front.h"
#include "xfer/xmodem.h"
#include "xmodem_rig.h"

TEST(XferLineKept, AStartRequestBeforeTheSendIsAnsweredByTheFirstBlock) {
    rig::TempDir dir;
    ASSERT_TRUE(rig::open_memory_port({'E', 7, 2}));
    auto& far = rig::memory_far();
    const std::string data = xt::bytes_of(128, 3);
    dir.write("f.bin", data);
    // The receiver asks once, before the user has chosen the file, and never
    // again: only a kept request starts the send.
    far.send("C");
    std::string got;
    int acks = 0;
    far.on_byte([&](uint8_t b) {
        got.push_back(static_cast<char>(b));
        bool block_done = got.size() == 133 && got[0] == xm::SOH;
        bool eot = got.size() == 1 && static_cast<uint8_t>(got[0]) == xm::EOT;
        if (!block_done && !eot) return;
        if (block_done) {
            EXPECT_EQ(got, xt::blk(1, data)) << "the first bytes out are block 1";
        }
        got.clear();
        ++acks;
        far.after(10, [&] { far.send(xt::ch(xm::ACK)); });
    });
    std::string path = dir.file("f.bin");
    EXPECT_EQ(xfer_send(xfer_protocol(XferProtocolId::Xmodem), XferRequest::file(path).quiet()),
              XferResult::Complete);
    EXPECT_EQ(acks, 2);  // block 1 and EOT, nothing repeated
    rig::close_memory_port();
}
