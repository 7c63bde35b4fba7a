// The engine with the extensions this program offers, against scripted
// peers: long packets and their length under errors, streaming both ways.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "kermit_fixture.h"
#include "mem_files.h"
#include "rig/rig.h"
#include "xfer/kermit_engine.h"

using ktest::PeerLine;
using ktest::Pkt;
using ktest::Receiver;

namespace {

// A peer's Send-Init field with long packets (maxlx) and WHATAMI.
std::string init_ext(int capas, int window, int maxlx, int whatami, bool repeat = true) {
    // The base field holds eleven characters, so what is appended starts at index 11: two for the
    // long length, four fillers, then WHATAMI at index 17.
    std::string f = ktest::init_field('3', capas, window);
    // Index 8 is the repeat prefix that init_field sets to '~'; a space there offers no repeat
    // compression.
    if (!repeat) f[8] = ' ';
    // The length goes as two base-95 digits, high one first: 2000 gives 21 and 5, 4096 gives 43
    // and 11.
    f += static_cast<char>(kermit::tochar(maxlx / 95));
    f += static_cast<char>(kermit::tochar(maxlx % 95));
    f += "0___";
    f += static_cast<char>(kermit::tochar(whatami));
    return f;
}

// Builds the same bytes on each run, control and 8-bit values among them. The i / 7 term keeps the
// sequence from simply repeating after 256 bytes, so a lost, doubled or swapped piece shows when
// bodies are compared.
std::string pattern(size_t n) {
    std::string s;
    for (size_t i = 0; i < n; ++i) s.push_back(static_cast<char>((i * 131 + i / 7) & 0xff));
    return s;
}

// Holds what one engine run needs. The tests set params_ before the run and read the agreed
// values, such as long_len and streaming, back from it afterwards.
class KermitExtensions : public ::testing::Test {
protected:
    void SetUp() override {
        rig::reset();
        params_.my_maxlx = 4096;
        params_.cautious = true;
        // Auto leaves the choice to the line and the peer: the tests below get streaming when the
        // line is reliable and the peer's WHATAMI has the stream bit, and none on an unreliable
        // line.
        params_.stream_mode = kermit::KermitStreaming::Auto;
    }
    KermitResult send(PeerLine& line, const std::string& name) {
        return kermit_run(line, status_, files_, params_, XferDirection::Send, 'N', {name}, &out_);
    }
    KermitResult receive(PeerLine& line) {
        return kermit_run(line, status_, files_, params_, XferDirection::Receive, 'N', {}, &out_);
    }
    // Gives the encoded field lengths in the order sent, resent packets included, so front() is
    // the first data packet's length.
    std::vector<size_t> data_lengths(const PeerLine& line) const {
        std::vector<size_t> v;
        for (auto& p : line.packets)
            if (p.type == 'D') v.push_back(p.data.size());
        return v;
    }
    xt::MemFiles files_;
    ktest::Status status_;
    kermit::KermitParams params_;
    KermitOutcome out_;
};

TEST_F(KermitExtensions, LongPacketsGrowToTheAgreedLengthOnACleanLine) {
    // Receiver joins the fields by packet number, and Kermit numbers wrap at 64. A body that needs
    // more data packets than fit before the wrap would be joined in the wrong order.
    const std::string body = pattern(60000);
    files_.files["big.bin"] = body;
    PeerLine line;
    Receiver r;
    // Capability bit 8 is attributes, 4 sliding windows and 2 long packets. WHATAMI 32 is its flag
    // bit alone, with no streaming claimed.
    r.init = init_ext(8 | 2, 0, 2000, 32);
    r.attach(line);
    ASSERT_EQ(send(line, "big.bin"), KermitResult::Ended);
    ASSERT_EQ(r.files.size(), 1u);
    // Receiver keeps the fields still encoded, so they are decoded here, with repeat counts on
    // because the field above offered them.
    EXPECT_TRUE(ktest::decode_field(r.files[0], true) == body);
    // The agreed length is the smaller of the two sides' values, here the peer's 2000 against
    // 4096.
    EXPECT_EQ(params_.long_len, 2000);
    const auto lens = data_lengths(line);
    ASSERT_GT(lens.size(), 20u);
    EXPECT_LE(lens.front(), 500u);  // it starts lower
    const size_t longest = *std::max_element(lens.begin(), lens.end());
    // The agreed length has to cover the 3 check characters and the 6 of the extended header too,
    // which leaves 2000 - 3 - 6 = 1991 for the field.
    EXPECT_LE(longest, 2000u - 3 - 6);
    EXPECT_GT(longest, 1900u);
}

TEST_F(KermitExtensions, AFailedLongPacketGoesAgainShorterWithTheSameDataAndNumber) {
    const std::string body = pattern(30000);
    files_.files["big.bin"] = body;
    PeerLine line;
    Receiver r;
    r.init = init_ext(8 | 2, 0, 4096, 32);
    r.nak_once = 20;  // a packet well into the file, at a long length
    r.attach(line);
    ASSERT_EQ(send(line, "big.bin"), KermitResult::Ended);
    ASSERT_EQ(r.files.size(), 1u);
    // This also covers the shortened resend: data cut from packet 20 has to follow under later
    // numbers, and a gap or a repeat would break the match.
    EXPECT_TRUE(ktest::decode_field(r.files[0], true) == body);
    std::vector<size_t> sends;
    for (auto& p : line.packets)
        if (p.type == 'D' && p.seq == 20) sends.push_back(p.data.size());
    // Receiver clears nak_once at the first NAK, so the second sending is accepted. Two entries
    // also mean that number 20 was not used again after a wrap.
    ASSERT_EQ(sends.size(), 2u);
    EXPECT_LT(sends[1], sends[0]);
    // The few characters over half allow for a length that does not divide evenly and for prefixed
    // sequences, which are not split.
    EXPECT_LE(sends[1], sends[0] / 2 + 5);
}

TEST_F(KermitExtensions, WindowedNaksHalveTheLength) {
    const std::string body = pattern(80000);
    files_.files["big.bin"] = body;
    PeerLine line;
    Receiver r;
    // Bit 4 and a window of 8 let later packets go out before the NAK for number 30 arrives, so
    // the halving is looked for in new packets and not in the resent one.
    r.init = init_ext(8 | 4 | 2, 8, 4096, 32);
    r.nak_once = 30;
    r.attach(line);
    ASSERT_EQ(send(line, "big.bin"), KermitResult::Ended);
    ASSERT_EQ(r.files.size(), 1u);
    EXPECT_TRUE(ktest::decode_field(r.files[0], true) == body);
    // The first new packet after the NAKed one went again is at most half
    // the longest before it.
    size_t longest = 0, after = 0;
    int sendings = 0;
    std::set<int> seen;
    for (auto& p : line.packets) {
        if (p.type != 'D') continue;
        // The second sending of number 30 marks the turning point and is left out of both
        // measures.
        if (p.seq == 30 && ++sendings == 2) continue;
        if (sendings < 2) longest = std::max(longest, p.data.size());
        // Numbers already seen are resends from the window, whose length was fixed before the NAK,
        // so the search goes on to a number not met before.
        if (sendings >= 2 && !seen.count(p.seq)) {
            after = p.data.size();
            break;
        }
        seen.insert(p.seq);
    }
    ASSERT_EQ(sendings, 2);
    // Zero here would mean the file ran out before a new packet followed the resend, and the
    // comparison below would pass without testing anything.
    ASSERT_GT(after, 0u);
    EXPECT_LE(after, longest / 2 + 8);
}

TEST_F(KermitExtensions, StreamsOnAReliableLineWithNoAckPerPacket) {
    const std::string body = pattern(100000);
    files_.files["big.bin"] = body;
    PeerLine line;
    line.is_reliable = true;
    Receiver r;
    r.init = init_ext(8 | 4 | 2, 31, 4096, 32 | 8);
    // The peer still acknowledges S, F, Z and the other packets, but is silent on data. An engine
    // waiting for a data ACK could not finish the file.
    r.ack_data_packets = false;
    r.attach(line);
    ASSERT_EQ(send(line, "big.bin"), KermitResult::Ended);
    EXPECT_TRUE(params_.streaming);
    ASSERT_EQ(r.files.size(), 1u);
    EXPECT_TRUE(ktest::decode_field(r.files[0], true) == body);
    EXPECT_FALSE(out_.error);
    EXPECT_EQ(out_.files_done, 1);
    // Streaming starts at the full length.
    const auto lens = data_lengths(line);
    // With no ramp the first field is already near 4096 - 3 - 6 = 4087, where the test without
    // streaming wants at most 500.
    EXPECT_GT(lens.front(), 4000u);
}

TEST_F(KermitExtensions, NoStreamingOnALineThatIsNotReliable) {
    files_.files["a.bin"] = pattern(5000);
    PeerLine line;
    Receiver r;
    r.init = init_ext(8 | 2, 0, 4096, 32 | 8);  // it claims it can
    r.attach(line);
    ASSERT_EQ(send(line, "a.bin"), KermitResult::Ended);
    EXPECT_FALSE(params_.streaming);
    EXPECT_TRUE(ktest::decode_field(r.files[0], true) == files_.files["a.bin"]);
}

TEST_F(KermitExtensions, AStreamingSenderEndsCleanlyOnANak) {
    files_.files["big.bin"] = pattern(100000);
    PeerLine line;
    line.is_reliable = true;
    Receiver r;
    r.init = init_ext(8 | 2, 0, 4096, 32 | 8);
    r.ack_data_packets = false;
    r.nak_once = 6;
    r.attach(line);
    // Ended is the result even though the transfer failed; the failure is told through out_.
    ASSERT_EQ(send(line, "big.bin"), KermitResult::Ended);
    EXPECT_TRUE(out_.error);
    EXPECT_EQ(out_.error_text, kermit::kStreamError);
    EXPECT_EQ(line.packets.back().type, 'E');
    EXPECT_EQ(out_.files_done, 0);
}

TEST_F(KermitExtensions, CancelWhileStreamingStopsAtOnceWithAnErrorPacket) {
    // At about 4000 characters a packet this file needs close to 100 data packets, so a count
    // under 20 below shows that sending broke off early.
    files_.files["big.bin"] = pattern(400000);
    PeerLine line;
    line.is_reliable = true;
    line.paced = true;  // the data takes its time on the line
    Receiver r;
    r.init = init_ext(8 | 2, 0, 4096, 32 | 8);
    r.ack_data_packets = false;
    r.attach(line);
    // The answer changes once the peer has parsed five data packets, so the cancel falls in the
    // middle of the stream.
    status_.cancel_fn = [&line] { return line.count('D') >= 5 ? KermitStatus::kCancelAll : KermitStatus::kNone; };
    ASSERT_EQ(send(line, "big.bin"), KermitResult::Cancelled);
    EXPECT_LT(line.count('D'), 20);
    EXPECT_EQ(line.packets.back().type, 'E');
    EXPECT_EQ(line.packets.back().data, kermit::kUserCancelled);
}

// A streaming sender: S, F, then every data packet once F is acknowledged,
// then Z, then B; damage replaces one data packet's check.
struct StreamingSender {
    std::vector<std::string> fields;
    int damage = -1;  // this data packet (0 = the first) arrives damaged
    void attach(PeerLine& line) {
        // Without this the fixture frames with normal packets, and a field of up to 3000
        // characters would be cut.
        line.long_packets = true;
        line.on_packet = [this](PeerLine& l, const Pkt& p) {
            // Numbers run S 0, F 1, A 2, then data from 3. With 9 fields the data takes 3 to 11, Z
            // is 12 and B is 13.
            const int z = 3 + static_cast<int>(fields.size());
            if (p.type == 'N' && p.seq == 0 && l.count('Y') == 0) {
                // Repeat is turned off because data_fields encodes without it; otherwise a '~' in
                // the data would be read as the start of a repeat count.
                l.send('S', 0, init_ext(8 | 2, 0, 4096, 32 | 8, false));
            } else if (p.type == 'Y' && p.seq == 0) {
                // Set before F goes out: the S packet is framed with check type 1, and what
                // follows its ACK uses the agreed type 3.
                l.chk = 3;
                l.send('F', 1, "IN.BIN");
            } else if (p.type == 'Y' && p.seq == 1) {
                // No attributes agreed... the data goes at once.
            } else if (p.type == 'Y' && p.seq == 2) {
                for (size_t i = 0; i < fields.size(); ++i) {
                    if (static_cast<int>(i) == damage) {
                        // The space reads as length 0, the mark of an extended packet, and "rb" as
                        // its length, 82 * 95 + 66 = 7856, far more than the line holds. The
                        // packets after it keep their own numbers.
                        l.answer(std::string("\x01 ") + "garbled\r");
                        continue;
                    }
                    l.send('D', 3 + static_cast<int>(i), fields[i]);
                }
                l.send('Z', z, "");
            } else if (p.type == 'Y' && p.seq == z) {
                l.send('B', z + 1, "");
            }
        };
    }
};

TEST_F(KermitExtensions, ReceivesAStreamAcknowledgingNoDataPacket) {
    const std::string body = pattern(20000);
    PeerLine line;
    line.is_reliable = true;
    StreamingSender s;
    // The first data packet after the "A" that attributes bring.
    s.fields = ktest::data_fields(body, 3000);
    s.attach(line);
    // Attributes: the "A" is number 2.
    auto base = line.on_packet;
    // Wraps the script to put an attribute packet between F and the data; the ACK of number 2 then
    // starts the stream. The old handler is captured as a copy, since on_packet itself is being
    // replaced.
    line.on_packet = [base](PeerLine& l, const Pkt& p) {
        if (p.type == 'Y' && p.seq == 1) {
            // Attribute "1" is the exact length in bytes and "%" says that five characters follow,
            // so the value has to match the size of body.
            l.send('A', 2, "1%20000");
            return;
        }
        base(l, p);
    };
    ASSERT_EQ(receive(line), KermitResult::Ended);
    EXPECT_TRUE(params_.streaming);
    EXPECT_FALSE(out_.error) << out_.error_text;
    EXPECT_EQ(files_.files["in.bin"].size(), body.size());
    EXPECT_TRUE(files_.files["in.bin"] == body);
    for (auto& p : line.packets) {
        if (p.type != 'Y') continue;
        // ACKs up to 2 answer S, F and A, and those from 3 plus the field count on answer Z and B.
        // Anything between would acknowledge data.
        EXPECT_TRUE(p.seq <= 2 || p.seq >= 3 + static_cast<int>(s.fields.size())) << "ACK of data " << p.seq;
    }
}

TEST_F(KermitExtensions, ADamagedStreamedPacketEndsTheTransferWithAnError) {
    const std::string body = pattern(20000);
    PeerLine line;
    line.is_reliable = true;
    StreamingSender s;
    s.fields = ktest::data_fields(body, 3000);
    // Field 2 would have been packet number 5; two good data packets arrive before it.
    s.damage = 2;
    s.attach(line);
    auto base = line.on_packet;
    line.on_packet = [base](PeerLine& l, const Pkt& p) {
        if (p.type == 'Y' && p.seq == 1) {
            l.send('A', 2, "1%20000");
            return;
        }
        base(l, p);
    };
    ASSERT_EQ(receive(line), KermitResult::Ended);
    EXPECT_TRUE(out_.error);
    EXPECT_EQ(out_.error_text, kermit::kStreamError);
    ASSERT_FALSE(line.packets.empty());
    EXPECT_EQ(line.packets.back().type, 'E');
    EXPECT_EQ(line.count('N'), 1);  // only the NAK that asked for the Send-Init
}

}  // namespace
