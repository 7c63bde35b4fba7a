// The Compuserve B+ menu entry over the program's own line: the directory
// dialog, line conditioning, an ENQ seen in terminal mode, the user's cancel.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "settings/dirs.h"
#include "settings/setup.h"
#include "platform/keys.h"
#include "term/context.h"
#include "rig/program.h"
#include "ui/wn.h"
#include "xfer/bplus.h"
#include "xfer/bplus_entry.h"
#include "done_box.h"

namespace {

// Wire form of a host packet with the 8-bit checksum (no "+" exchange).
std::string packet(int seq, const std::string& body) {
    std::string covered = std::to_string(seq) + body + "\x03";
    unsigned sum = 0;
    for (unsigned char b : covered) {
        sum = ((sum << 1) | (sum >> 7)) & 0xFF;
        sum += b;
        if (sum > 0xFF) sum = (sum & 0xFF) + 1;
    }
    auto quote = [](unsigned char b) {
        bool q = b == 3 || b == 5 || b == 16 || b == 17 || b == 19 || b == 21;
        return q ? std::string{'\x10', static_cast<char>(b + 64)}
                 : std::string(1, static_cast<char>(b));
    };
    std::string out =
        "\x10"
        "B" +
        std::to_string(seq);
    for (unsigned char b : body) out += quote(b);
    return out + "\x03" + quote(static_cast<unsigned char>(sum));
}

TEST(BplusEntry, DownloadIntoTheChosenDirectoryAfterAnEnqInTerminalMode) {
    rig::Program p;
    setup_block before = live();
    p.host_sends("\x05");  // the host's ENQ arrives before the command
    p.sent();
    auto& far = p.far();
    // The host: answers each acknowledgement with its next packet.
    std::vector<std::pair<std::string, std::string>> steps = {
        {std::string("\x10++\x10"
                     "0"),
         packet(1,
                "TDB"
                "C:\\CIS\\NEWS.TXT")},
        {"\x10"
         "1",
         packet(2, "Nnews of the day\x10\x13\r\n")},
        {"\x10"
         "2",
         packet(3, "TC")},
        {"\x10"
         "3",
         "\r\nOK\r\n"},
    };
    size_t step = 0;
    far.on_byte([&](uint8_t) {
        const std::string& sent = far.sent();
        if (step < steps.size() && sent.size() >= steps[step].first.size() &&
            sent.compare(sent.size() - steps[step].first.size(), std::string::npos,
                         steps[step].first) == 0) {
            far.send(steps[step].second);
            ++step;
        }
    });
    rig::press(rig::alt('o'));  // the directory dialog: Ok takes the current path
    int windows = wn_open_count();
    bplus_menu_receive();
    far.on_byte(nullptr);
    EXPECT_EQ(step, steps.size());
    EXPECT_EQ(p.dir().read("NEWS.TXT"), std::string("news of the day\x10\x13\r\n"));
    EXPECT_EQ(wn_open_count(), windows);
    EXPECT_EQ(live().parity, before.parity);
    EXPECT_EQ(live().data_bits, before.data_bits);
    EXPECT_EQ(live().stop_bits, before.stop_bits);
    EXPECT_EQ(far.params().data_bits, before.data_bits);
    EXPECT_EQ(term::context().last_rx, 0);  // a second B+ command waits for a new ENQ
}

TEST(BplusEntry, CancelWhileHoldingSendsFailureAndShowsTheDoneBox) {
    rig::Program p;
    p.sent();
    rig::press(rig::alt('o'));
    rig::press({27, platform::scan::Esc});  // cancel while holding for start
    std::string done;
    p.far().after(100000, [&done] {
        done = done_box_text();
        rig::press({13, platform::scan::Enter});  // the " Done " box
    });
    int windows = wn_open_count();
    bplus_menu_send();
    std::string sent = p.sent();
    EXPECT_NE(sent.find(std::string("\x10"
                                    "B1FA\x03")),
              std::string::npos);
    EXPECT_EQ(wn_open_count(), windows);
    EXPECT_NE(done.find("Transfer cancelled"), std::string::npos) << done;
    EXPECT_NE(done.find("0 bytes in "), std::string::npos) << done;
}

TEST(BplusEntry, NoDirectoryChosenRunsNothing) {
    rig::Program p;
    p.sent();
    rig::press({27, platform::scan::Esc});
    bplus_menu_receive();
    EXPECT_EQ(p.sent(), "");
}

}  // namespace
