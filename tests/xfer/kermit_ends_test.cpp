// How a Kermit transaction ends short: the user's cancel and error
// packets either way, against scripted peers on the virtual clock.
#include <gtest/gtest.h>

#include <string>

#include "kermit_fixture.h"
#include "mem_files.h"
#include "rig/rig.h"
#include "xfer/kermit_engine.h"

using ktest::PeerLine;
using ktest::Pkt;
using ktest::play_sender;
using ktest::Receiver;

namespace {

class KermitEnds : public ::testing::Test {
protected:
    void SetUp() override { rig::reset(); }
    bool exists(const std::string& name) const { return files_.files.count(name) > 0; }

    xt::MemFiles files_;
    ktest::Status status_;
    kermit::KermitParams params_;
    KermitOutcome out_;
};

}  // namespace

// " Cancel " or Esc in either direction: one error packet tells the other
// side, the partial file goes, and what the peer still sends is read off
// the line: its packets are swallowed, the text after them (the host's
// prompt once its Kermit has gone) goes back to the terminal.
TEST_F(KermitEnds, CancelAllSendsAnErrorPacketAndSwallowsThePacketsThatFollow) {
    const std::string prompt = "\r\nK-EXIT=1\r\n$ ";
    for (XferDirection direction : {XferDirection::Receive, XferDirection::Send}) {
        const bool receiving = direction == XferDirection::Receive;
        const char* which = receiving ? "receive" : "send";
        rig::reset();
        out_ = KermitOutcome{};
        params_ = kermit::KermitParams{};
        files_ = xt::MemFiles{};
        files_.files["big.txt"] = std::string(5000, 'q');
        PeerLine line;
        Receiver r;
        r.init = ktest::init_field('1', 0, 0);
        if (receiving)
            play_sender(line,
                        {{'S', 0, ktest::init_field('1', 0, 0)}, {'F', 1, "PART.TXT"}, {'D', 2, "abc"},
                         {'D', 3, "def"}, {'D', 4, "ghi"}},
                        '1');
        else
            r.attach(line);
        const char trigger = receiving ? 'Y' : 'D';
        bool cancelled = false;
        status_.cancel_fn = [&] {
            if (cancelled || line.count(trigger) != 3) return 0;
            cancelled = true;
            // Still on the way when the error packet leaves: the last packet
            // twice, as a peer that has not yet read it resends, then the
            // host's prompt.
            Pkt last = line.packets.back();
            char again = receiving ? 'D' : 'Y';
            line.send(again, receiving ? 4 : last.seq, receiving ? "ghi" : "", 300);
            line.send(again, receiving ? 4 : last.seq, receiving ? "ghi" : "", 1200);
            line.answer(prompt, 1400);
            return static_cast<int>(KermitStatus::kCancelAll);
        };
        EXPECT_EQ(kermit_run(line, status_, files_, params_, direction, 'N', {"big.txt"}, &out_),
                  KermitResult::Cancelled)
            << which;
        ASSERT_FALSE(line.packets.empty());
        EXPECT_EQ(line.packets.back().type, 'E') << which;
        EXPECT_EQ(line.packets.back().data, kermit::kUserCancelled) << which;
        EXPECT_EQ(line.count('E'), 1) << which;
        EXPECT_TRUE(line.drained()) << which;
        EXPECT_EQ(line.handed_back, prompt) << which;
        EXPECT_FALSE(exists("PART.TXT"));
    }
}

// An error packet, ours or the peer's, ends with its text in the status
// field (never "Finished") and a failed " Done " box that names it.
TEST_F(KermitEnds, AnErrorPacketEndsWithTheFailureAndItsReasonShown) {
    const std::string far_text = "Refused by the host";
    struct Case {
        const char* name;
        XferDirection direction;
        std::string status;  // the status field, 20 wide
        std::string reason;
    } cases[] = {
        {"ours: eight-bit data refused", XferDirection::Send, "File has 8-bit data;",
         kermit::kEightBitRefused},
        {"theirs: an error packet arrives", XferDirection::Receive, far_text + " ", far_text},
    };
    for (const auto& c : cases) {
        rig::reset();
        out_ = KermitOutcome{};
        params_ = kermit::KermitParams{};
        files_ = xt::MemFiles{};
        status_ = ktest::Status{};
        files_.files["f.txt"] = std::string("caf\xe9");
        PeerLine line;
        Receiver r;
        r.init = ktest::init_field('1', 8, 0);
        r.init[6] = 'N';
        if (c.direction == XferDirection::Send) {
            line.parity = true;
            r.attach(line);
        } else {
            play_sender(line, {{'S', 0, ktest::init_field('1', 0, 0)}, {'F', 1, "F.TXT"}, {'E', 2, far_text}}, '1');
        }
        const char parity = c.direction == XferDirection::Send ? 'E' : 'N';
        EXPECT_EQ(kermit_run(line, status_, files_, params_, c.direction, parity, {"f.txt"}, &out_),
                  KermitResult::Ended)
            << c.name;
        EXPECT_TRUE(out_.error) << c.name;
        EXPECT_TRUE(status_.shown("7:" + c.status)) << c.name;
        EXPECT_FALSE(status_.shown("7:Finished")) << c.name;
        EXPECT_EQ(status_.ends, 1) << c.name;
        EXPECT_TRUE(status_.end.failed) << c.name;
        ASSERT_EQ(status_.end_lines().size(), 2u) << c.name;
        EXPECT_EQ(status_.end_lines()[1], c.reason) << c.name;
        if (status_.end.kept_name.empty()) {
            EXPECT_EQ(status_.end_lines()[0], "Transfer failed") << c.name;
        }
    }
}

// The sender's connection closes mid-file: the receive ends at once, the
// part that arrived stays and is reported incomplete, with the reason.
TEST_F(KermitEnds, AClosedLineEndsTheReceiveAtOnceAndKeepsThePart) {
    PeerLine line;
    play_sender(line, {{'S', 0, ktest::init_field('1', 0, 0)}, {'F', 1, "F.TXT"}, {'D', 2, "hello"}}, '1');
    auto peer = line.on_packet;
    int sent_after_close = 0;  // a NAK or an error packet on the dead line
    line.on_packet = [&line, peer, &sent_after_close](PeerLine& l, const Pkt& p) {
        if (line.far_closed) ++sent_after_close;
        peer(l, p);
        if (p.type == 'Y' && p.seq == 2) line.far_closed = true;
    };
    EXPECT_EQ(kermit_run(line, status_, files_, params_, XferDirection::Receive, 'N', {}, &out_),
              KermitResult::Ended);
    EXPECT_EQ(sent_after_close, 0) << "no time-outs, no retries";
    EXPECT_EQ(files_.files["f.txt"], "hello");
    EXPECT_EQ(status_.end_lines(),
              (std::vector<std::string>{"Transfer failed: f.txt is incomplete, 5 bytes", "Connection closed"}));
}
