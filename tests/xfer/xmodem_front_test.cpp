// The front end over the program's own serial port (the in-memory line):
// status window, line conditioning and its restoration, the Done box, ASCII.
#include <gtest/gtest.h>

#include "settings/conf.h"

#include <string>
#include <vector>

#include "platform/clock.h"

#include "settings/setup.h"
#include "rig/rig.h"
#include "rig/memory_port.h"
#include "rig/tempdir.h"
#include "serial/memory_line.h"
#include "ui/wn.h"
#include "xfer/protocols.h"
#include "xfer/xfer_front.h"
#include "xfer/xmodem.h"
#include "done_box.h"
#include "xmodem_rig.h"

namespace {

// Each test starts with the port open at 7 data bits, even parity and 2 stop bits, a format unlike
// the 8N1 of a transfer, so that a missed change or restoration shows. The far end's callbacks
// must be set before xfer_send or xfer_receive is called, because they run while that call is in
// progress.
struct Front : ::testing::Test {
    rig::TempDir dir;
    void SetUp() override { ASSERT_TRUE(rig::open_memory_port({'E', 7, 2})); }
    void TearDown() override { rig::close_memory_port(); }
    serial::MemoryFar& far() { return rig::memory_far(); }
    static int find_row(const std::string& text) { return rig::find_row(text); }
    static const XferProtocol& row(XferProtocolId id) { return xfer_protocol(id); }
    std::string done;  // the " Done " box as Enter closed it
    void press_enter_later() {
        far().after(100000, [this] {
            // The text is read before the key is pressed, since Enter takes the box off the
            // screen.
            done = done_box_text();
            rig::press(rig::ch('\r'));
        });
    }
};

}  // namespace

TEST_F(Front, XmodemReceiveShowsTheWindowRunsAt8N1AndRestoresTheLine) {
    const std::string data = xt::bytes_of(128, 5);
    std::string seen_protocol, seen_title, seen_received;
    serial::LineParams during;
    // The far end's place in the exchange: 0 waits for the start request, 1 for the ACK of the
    // block, 2 for the ACK of EOT. Without it the two ACKs could not be told apart, and a repeated
    // 'C' would send the block again.
    int step = 0;
    far().on_byte([&](uint8_t b) {
        if (step == 0 && b == 'C') {
            step = 1;
            // The format is copied in mid-transfer, because it is restored by the time
            // xfer_receive returns.
            during = far().params();
            far().after(10, [&] { far().send(xt::blk(1, data)); });
        } else if (step == 1 && b == xm::ACK) {
            step = 2;
            far().after(10, [&] { far().send(xt::ch(xm::EOT)); });
        } else if (step == 2 && b == xm::ACK) {
            step = 3;
            // The window is read while it is still up. Its title is two rows above the protocol
            // row and the byte count five below; if the row is not found, the strings stay empty
            // and the checks at the end fail.
            int r = find_row("Transfer Protocol:");
            if (r > 0) {
                seen_protocol = rig::row_text(r);
                seen_title = rig::row_text(r - 2);
                seen_received = rig::row_text(r + 5);
            }
            // Enter has to be scheduled from here: xfer_receive waits at the Done box, so nothing
            // after the call could press it.
            press_enter_later();
        }
    });
    std::string path = dir.file("got.bin");
    EXPECT_EQ(xfer_receive(row(XferProtocolId::XmodemCrc), XferRequest::file(path)), XferResult::Complete);
    EXPECT_EQ(dir.read("got.bin"), data);
    EXPECT_EQ(during.parity, 'N');
    EXPECT_EQ(during.data_bits, 8);
    EXPECT_EQ(during.stop_bits, 1);
    EXPECT_NE(seen_protocol.find("Transfer Protocol:  Xmodem CRC"), std::string::npos)
        << seen_protocol;
    EXPECT_NE(seen_title.find(" Receive File "), std::string::npos) << seen_title;
    EXPECT_NE(seen_received.find("   Bytes Received:  128"), std::string::npos) << seen_received;
    EXPECT_NE(done.find("Transfer complete"), std::string::npos) << done;
    EXPECT_NE(done.find("128 bytes in "), std::string::npos) << done;
    EXPECT_EQ(live().parity, 'E');
    EXPECT_EQ(live().data_bits, 7);
    EXPECT_EQ(live().stop_bits, 2);
    // The settings and the port itself are checked separately, as one could be put back without
    // the other.
    EXPECT_EQ(far().params().parity, 'E');
    EXPECT_EQ(far().params().data_bits, 7);
    // No window may be left open, neither the status window nor the Done box.
    EXPECT_EQ(wn_open_count(), 0);
}

TEST_F(Front, EscDuringASendCancelsAndTheDoneBoxSaysSo) {
    dir.write("f.bin", "hello");
    std::string done_text;
    // The far end never asks for a block, so Esc reaches a sender that is still waiting for its
    // start request. The later event reads the box and closes it.
    far().after(3000, [] { rig::press(rig::ch(27)); });
    far().after(20000, [&] {
        int r = find_row("Transfer cancelled");
        // The box's title is three rows above its first line of text.
        if (r > 0) done_text = rig::row_text(r - 3);
        rig::press(rig::ch('\r'));
    });
    std::string path = dir.file("f.bin");
    EXPECT_EQ(xfer_send(row(XferProtocolId::Xmodem), XferRequest::file(path)), XferResult::Cancelled);
    EXPECT_NE(done_text.find(" Done "), std::string::npos) << done_text;
    // The cancel sequence is all that went out: no block is sent before a start request.
    EXPECT_EQ(far().take_sent(), xt::kCancel);
    EXPECT_EQ(live().parity, 'E');
    EXPECT_EQ(far().params().parity, 'E');
    EXPECT_EQ(wn_open_count(), 0);
}

TEST_F(Front, HostModeUseShowsNoDoneBox) {
    std::string path = dir.file("none.bin");
    // No key is scheduled, so a Done box would keep this call from returning. Silence from the
    // other side counts as Failed; Cancelled is for the user's Esc.
    EXPECT_EQ(xfer_receive(row(XferProtocolId::Xmodem), XferRequest::file(path).quiet()),
              XferResult::Failed);  // nobody answers
    // The plain Xmodem receiver asks with NAK (0x15), ten times, and then cancels. The CRC variant
    // above starts with 'C' instead.
    EXPECT_EQ(far().take_sent(), std::string(10, '\x15') + xt::kCancel);
    EXPECT_EQ(wn_open_count(), 0);
}

TEST_F(Front, AsciiSendOfAnEmptyFileSendsOnlyCtrlZ) {
    dir.write("empty.txt", "");
    dir.write("text.txt", std::string(300, 'x') + "\r\n");
    const XferProtocol& ascii = row(XferProtocolId::Ascii);
    // No Enter is scheduled in this test, so an ASCII send has to return without waiting at a box.
    EXPECT_EQ(xfer_send(ascii, XferRequest::file(dir.file("empty.txt"))), XferResult::Complete);
    EXPECT_EQ(far().take_sent(), "\x1a");
    EXPECT_EQ(xfer_send(ascii, XferRequest::file(dir.file("text.txt"))), XferResult::Complete);
    // take_sent gives the bytes since its last call, so the Ctrl-Z of the empty file is not seen
    // again here.
    EXPECT_EQ(far().take_sent(), std::string(300, 'x') + "\r\n\x1a");
    EXPECT_EQ(xfer_send(ascii, XferRequest::file(dir.file("missing.txt"))), XferResult::Failed);
    // A file that cannot be opened sends nothing, not even the closing Ctrl-Z.
    EXPECT_EQ(far().take_sent(), "");
    EXPECT_EQ(wn_open_count(), 0);
}

// ascii_send_ctrl_z = no: the text alone (a Linux host's cat would take
// the Ctrl-Z for its suspend key).
TEST_F(Front, AsciiSendWithoutCtrlZWhenTheSettingSaysNo) {
    dir.write("text.txt", "line\n");
    ASSERT_EQ(conf().set(ConfKey::AsciiCtrlZ, 0, "no"), "");
    EXPECT_EQ(xfer_send(row(XferProtocolId::Ascii), XferRequest::file(dir.file("text.txt"))),
              XferResult::Complete);
    EXPECT_EQ(far().take_sent(), "line\n");
}

// COMn.char_delay and COMn.line_delay pace an ASCII send: each byte's
// time on the virtual clock.
TEST_F(Front, AsciiSendIsPacedByThePortsDelays) {
    dir.write("text.txt", "ab\ncd\n");
    ASSERT_EQ(conf().set(ConfKey::AsciiCtrlZ, 0, "no"), "");
    // The delays belong to a port, so they are set under the number of the port in use; under
    // another number the send would not be paced.
    ASSERT_EQ(conf().set(ConfKey::ComCharDelay, live().com_port, "20"), "");
    ASSERT_EQ(conf().set(ConfKey::ComLineDelay, live().com_port, "500"), "");
    std::vector<uint64_t> at;
    far().on_byte([&](uint8_t) { at.push_back(platform::millis()); });
    EXPECT_EQ(xfer_send(row(XferProtocolId::Ascii), XferRequest::file(dir.file("text.txt")).quiet()),
              XferResult::Complete);
    EXPECT_EQ(far().take_sent(), "ab\ncd\n");
    // This must stop the test on a wrong count, because the gaps below index up to at[5].
    ASSERT_EQ(at.size(), 6u);
    const std::vector<uint64_t> gaps = {at[1] - at[0], at[2] - at[1], at[3] - at[2], at[4] - at[3], at[5] - at[4]};
    // The gap after a newline is 500 and not 520: the line delay takes the place of the character
    // delay. The 20 before it lies between 'b' and the newline.
    EXPECT_EQ(gaps, (std::vector<uint64_t>{20, 20, 500, 20, 20}));
}

TEST_F(Front, AsciiReceiveEndsOnCtrlZStillWaiting) {
    std::string status;
    far().after(500, [&] {
        // The status is read before the first byte is sent, so it shows the receiver still
        // waiting.
        int r = find_row("Status:");
        if (r > 0) status = rig::row_text(r);
        // The literal is split because "d", "e" and "f" are hex digits and would otherwise be read
        // as part of the \x1a escape.
        far().send("abc\x1a" "def");
    });
    EXPECT_EQ(xfer_receive(row(XferProtocolId::Ascii), XferRequest::file(dir.file("in.txt"))),
              XferResult::Complete);
    // Neither the Ctrl-Z nor what follows it in the same burst reaches the file.
    EXPECT_EQ(dir.read("in.txt"), "abc");
    // The receiver sends one carriage return and does not acknowledge the data.
    EXPECT_EQ(far().take_sent(), "\r");
    EXPECT_NE(status.find("Waiting for data"), std::string::npos) << status;
}

TEST_F(Front, AsciiReceiveCancelKeepsWhatArrived) {
    // There is no Ctrl-Z in this data, so the receive goes on until Esc ends it, well after all
    // 200 bytes have come in.
    far().after(500, [&] { far().send(std::string(200, 'q')); });
    far().after(5000, [] { rig::press(rig::ch(27)); });
    EXPECT_EQ(xfer_receive(row(XferProtocolId::Ascii), XferRequest::file(dir.file("in.txt"))),
              XferResult::Cancelled);
    // Cancelled describes how the receive ended; the file still holds every byte that came before
    // Esc.
    EXPECT_EQ(dir.read("in.txt"), std::string(200, 'q'));
}
