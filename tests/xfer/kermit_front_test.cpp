// The Kermit entry points over the program's own serial port (the in-memory
// line): the two-button status window, the user's parity kept, the
// buttons, and the window gone afterwards.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "settings/setup.h"
#include "rig/rig.h"
#include "rig/memory_port.h"
#include "rig/tempdir.h"
#include "serial/memory_line.h"
#include "term/term_io.h"
#include "ui/wn.h"
#include "xfer/kermit_front.h"
#include "xfer/kermit_proto.h"
#include "done_box.h"

namespace {

std::string packet(char type, int seq, const std::string& data, int chk, char parity) {
    kermit::KermitParams p;
    uint8_t out[kermit::kMaxWire];
    int n = kermit::kermit_frame(p, parity, type == 'S' ? 1 : chk, type, seq,
                                 reinterpret_cast<const uint8_t*>(data.data()), static_cast<int>(data.size()), out);
    return std::string(reinterpret_cast<char*>(out), static_cast<size_t>(n));
}

struct KermitFront : ::testing::Test {
    rig::TempDir dir;
    std::string old;
    std::string line;  // what the engine sent since the last EOL
    void SetUp() override {
        char buf[4096];
        old = getcwd(buf, sizeof buf) ? buf : ".";
        ASSERT_TRUE(rig::open_memory_port({'E', 7, 1}));
        ASSERT_EQ(chdir(dir.path().c_str()), 0);
    }
    void TearDown() override {
        rig::close_memory_port();
        [[maybe_unused]] int r = chdir(old.c_str());
    }
    serial::MemoryFar& far() { return rig::memory_far(); }
    std::string done;  // the " Done " box as Enter closed it
    // Every Kermit transfer ends with the " Done " box: Enter closes it.
    void close_done_box_later(uint64_t after_ms) {
        far().after(after_ms, [this] {
            done = done_box_text();
            rig::press(rig::ch('\r'));
        });
    }
    static int find_row(const std::string& text) { return rig::find_row(text); }
    // Calls fn with each packet the engine sends (parity stripped).
    void on_packet(std::function<void(char type, int seq, const std::string& data)> fn) {
        far().on_byte([this, fn](uint8_t b) {
            b &= 0x7f;
            if (b != '\r') {
                line.push_back(static_cast<char>(b));
                return;
            }
            for (int chk : {3, 1}) {
                kermit::KermitPacket pk;
                char t = kermit::kermit_parse(reinterpret_cast<const uint8_t*>(line.data()),
                                              static_cast<int>(line.size()), chk, pk);
                if (t == 'Q') continue;
                fn(t, pk.seq, std::string(reinterpret_cast<char*>(pk.data), static_cast<size_t>(pk.len)));
                break;
            }
            line.clear();
        });
    }
};

}  // namespace

TEST_F(KermitFront, ReceiveKeepsTheUsersParityAndShowsTheKermitWindow) {
    serial::LineParams during;
    std::string protocol_row, title_row, status_row, buttons_row;
    int next = 0;
    const char* script[][3] = {{"S", "Z* @-#Y3~ ", ""}, {"F", "IN.TXT", ""}, {"D", "hello#M#J", ""},
                               {"Z", "", ""},          {"B", "", ""}};
    on_packet([&](char type, int seq, const std::string&) {
        if (next == 0 && type == 'N') {
            during = far().params();
        } else if (type == 'Y' && seq == next - 1) {
            int r = find_row("Transfer Protocol:");
            if (next == 3 && r > 0) {
                protocol_row = rig::row_text(r);
                title_row = rig::row_text(r - 2);
                buttons_row = rig::row_text(r + 9);  // the buttons are boxed
            }
        } else {
            return;
        }
        if (next >= 5) return close_done_box_later(100000);
        std::string p = packet(script[next][0][0], next, script[next][1], 3, 'E');
        ++next;
        far().after(10, [this, p] { far().send(p); });
    });
    xfer_receive(xfer_protocol(XferProtocolId::Kermit), {});
    EXPECT_NE(done.find("Transfer complete"), std::string::npos) << done;
    EXPECT_NE(done.find("7 bytes in "), std::string::npos) << done;
    EXPECT_EQ(dir.read("in.txt"), "hello\r\n");
    EXPECT_EQ(during.parity, 'E');
    EXPECT_EQ(during.data_bits, 7);
    EXPECT_NE(protocol_row.find("Transfer Protocol:  Kermit"), std::string::npos) << protocol_row;
    EXPECT_NE(title_row.find(" Receive File "), std::string::npos) << title_row;
    EXPECT_NE(buttons_row.find("Cancel File"), std::string::npos) << buttons_row;
    EXPECT_EQ(wn_open_count(), 0);
    EXPECT_EQ(live().parity, 'E');
}

// A script or host mode names the directory the files arrive in.
TEST_F(KermitFront, ReceiveIntoTheRequestedDirectory) {
    ASSERT_EQ(mkdir(dir.file("in").c_str(), 0700), 0);
    int next = 0;
    const char* script[][2] = {{"S", "Z* @-#Y3~ "}, {"F", "IN.TXT"}, {"D", "hello#M#J"}, {"Z", ""}, {"B", ""}};
    on_packet([&](char type, int seq, const std::string&) {
        bool answer = (next == 0 && type == 'N') || (type == 'Y' && seq == next - 1);
        if (answer && next == 5) close_done_box_later(100000);
        if (!answer || next >= 5) return;
        std::string p = packet(script[next][0][0], next, script[next][1], 3, 'E');
        ++next;
        far().after(10, [this, p] { far().send(p); });
    });
    EXPECT_EQ(xfer_receive(xfer_protocol(XferProtocolId::Kermit), XferRequest::directory(dir.file("in"))),
              XferResult::Complete);
    EXPECT_EQ(dir.read("in/in.txt"), "hello\r\n");
    EXPECT_NE(access(dir.file("in.txt").c_str(), F_OK), 0);
    EXPECT_EQ(wn_open_count(), 0);
}

// Esc: one error packet goes after at most the packet already under way;
// the receiver's answers still on the way never reach the terminal, the
// host's text after them does.
TEST_F(KermitFront, EscDuringASendSendsAnErrorPacketAndLeavesOnlyTheHostsTextToTheTerminal) {
    dir.write("out.txt", std::string(5000, 'x') + "end");
    std::string after_esc;  // the types of the packets sent after the Esc
    std::string last_data;
    bool pressed = false;
    int packets = 0;
    on_packet([&](char type, int seq, const std::string& data) {
        ++packets;
        if (pressed) after_esc += type, last_data = data;
        if (type == 'S') {
            far().after(10, [this] { far().send(packet('Y', 0, "Z* @-#Y1~ ", 1, 'E')); });
        } else if (type == 'D' && seq == 3) {
            pressed = true;
            rig::press(rig::key(1));  // Esc
            // The ACK of 3, and a resent one, arrive after the Esc, then
            // the host's prompt.
            std::string p = packet('Y', seq, "", 1, 'E');
            far().after(10, [this, p] { far().send(p); });
            far().after(800, [this, p] { far().send(p); });
            far().after(1000, [this] { far().send("$ "); });
            close_done_box_later(100000);
        } else if (!pressed) {
            std::string p = packet('Y', seq, "", 1, 'E');
            far().after(10, [this, p] { far().send(p); });
        }
    });
    xfer_send(xfer_protocol(XferProtocolId::Kermit), XferRequest::file("out.txt"));
    ASSERT_FALSE(after_esc.empty());
    EXPECT_LE(after_esc.size(), 2u) << after_esc;
    EXPECT_EQ(after_esc.back(), 'E') << after_esc;
    EXPECT_EQ(last_data, "Cancelled by user");
    EXPECT_GT(packets, 3);
    EXPECT_NE(done.find("Transfer cancelled"), std::string::npos) << done;
    EXPECT_NE(done.find(" bytes in "), std::string::npos) << done;
    EXPECT_EQ(wn_open_count(), 0);
    std::string terminal;
    for (int b; (b = term_rx_getc()) >= 0;) terminal += static_cast<char>(b & 0x7f);
    EXPECT_EQ(terminal, "$ ");
}

// An error packet from the host ends the receive as failed, and the Done
// box gives its text and what got through.
TEST_F(KermitFront, AnErrorFromTheHostEndsInAFailedDoneBoxWithItsText) {
    int next = 0;
    const char* script[][2] = {{"S", "Z* @-#Y3~ "}, {"F", "IN.TXT"}, {"D", "hello"}, {"E", "Disk gone"}};
    on_packet([&](char type, int seq, const std::string&) {
        bool answer = (next == 0 && type == 'N') || (type == 'Y' && seq == next - 1);
        if (!answer || next >= 4) return;
        std::string p = packet(script[next][0][0], next, script[next][1], 3, 'E');
        if (++next == 4) close_done_box_later(100000);
        far().after(10, [this, p] { far().send(p); });
    });
    EXPECT_EQ(xfer_receive(xfer_protocol(XferProtocolId::Kermit), {}), XferResult::Failed);
    EXPECT_NE(done.find("Transfer failed"), std::string::npos) << done;
    EXPECT_NE(done.find("Disk gone"), std::string::npos) << done;
    EXPECT_NE(done.find("5 bytes in "), std::string::npos) << done;
    EXPECT_EQ(wn_open_count(), 0);
}
