// Kermit resend timing on the virtual clock: the round-trip estimate,
// Karn's rule, needless resends, a line with a deep unseen buffer, the
// receiver's ACK repeats and the quiet periods.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "kermit_fixture.h"
#include "mem_files.h"
#include "rig/rig.h"
#include "xfer/kermit_engine.h"
#include "xfer/kermit_rtt.h"

using ktest::PeerLine;
using ktest::Pkt;

namespace {

TEST(KermitRtt, SmoothedRoundTripAndDeviationAsTcpKeepsThem) {
    struct Case {
        const char* name;
        std::vector<uint64_t> samples_ms;
        uint64_t srtt_us, rttvar_us, min_us;
        uint64_t timeout_ms;  // floor 50, ceiling 7000, initial 7000
    } cases[] = {
        {"none yet: the initial time-out", {}, 0, 0, 0, 7000},
        {"one sample: deviation half of it", {100}, 100000, 50000, 100000, 300},
        {"steady: deviation decays", {100, 100, 100}, 100000, 28125, 100000, 213},
        {"a slower sample", {100, 200}, 112500, 62500, 100000, 363},
        {"a faster one is the new minimum", {100, 20}, 90000, 57500, 20000, 320},
        {"tiny samples stop at the floor", {1, 1}, 1000, 375, 1000, 50},
        {"huge samples stop at the ceiling", {9000}, 9000000, 4500000, 9000000, 7000},
    };
    for (const auto& c : cases) {
        kermit::RttEstimate e;
        for (uint64_t s : c.samples_ms) e.sample(s * 1000);
        EXPECT_EQ(e.samples, static_cast<int>(c.samples_ms.size())) << c.name;
        EXPECT_EQ(e.srtt_us, c.srtt_us) << c.name;
        EXPECT_EQ(e.rttvar_us, c.rttvar_us) << c.name;
        EXPECT_EQ(e.min_us, c.min_us) << c.name;
        EXPECT_EQ(e.timeout_ms(50, 7000, 7000), c.timeout_ms) << c.name;
    }
}

// A windowed sender taken straight to its open window: four data packets
// (1..4) handed to the line at once, the ACKs and NAKs given by hand.
class KermitWindowTiming : public ::testing::Test {
protected:
    void SetUp() override {
        rig::reset();
        start_ = platform::millis();
        line_.sent.clear();
        params_.windows = true;
        params_.window = 4;
        params_.timeout = 10;
        k_ = std::make_unique<kermit::Kermit>(line_, status_, files_, params_);
        k_->sending = true;
        k_->state = kermit::State::SendWindow;
        std::string body;
        for (int i = 0; i < 600; ++i) body += "line " + std::to_string(i) + "\n";
        k_->src.use_text(body);
        kermit::send_data_packet(*k_);
        kermit::window_start_sender(*k_);
        kermit::window_fill(*k_);
    }
    void at(uint64_t ms) { platform::clock_advance(ms - (platform::millis() - start_)); }
    void ack(int seq) { kermit::window_ack(*k_, seq); }
    void nak(int seq) { ASSERT_TRUE(kermit::window_nak(*k_, seq)); }
    // Lets the sender act on the clock alone, as it does between reads.
    void idle() { kermit::window_pump(*k_); }
    int sendings(int seq) const {
        int n = 0;
        for (const Pkt& p : line_.sent) n += p.type == 'D' && p.seq == seq;
        return n;
    }

    PeerLine line_;
    ktest::Status status_;
    xt::MemFiles files_;
    kermit::KermitParams params_;
    std::unique_ptr<kermit::Kermit> k_;
    uint64_t start_ = 0;
};

TEST_F(KermitWindowTiming, OnlyPacketsSentOnceTimeTheLine) {
    ASSERT_EQ(sendings(4), 1);
    nak(2);  // 2 goes again at once
    EXPECT_EQ(sendings(2), 2);
    at(100);
    ack(1);
    at(150);
    ack(3);
    EXPECT_EQ(k_->rtt.samples, 2);
    const uint64_t srtt = k_->rtt.srtt_us;
    at(3000);
    ack(2);  // which sending it answers cannot be told
    EXPECT_EQ(k_->rtt.samples, 2);
    EXPECT_EQ(k_->rtt.srtt_us, srtt);
}

// While the ACKs of packets handed over earlier keep coming, however long
// after their hand-over, no packet is taken for lost.
TEST_F(KermitWindowTiming, AcksArrivingInOrderHoldBackEveryResend) {
    at(100);
    ack(1);  // the estimate now allows 300 ms
    for (int seq = 2; seq <= 30; ++seq) {  // each 150 ms after the one before
        at(100 + static_cast<uint64_t>(seq - 1) * 150);
        idle();
        ack(seq);
    }
    for (int seq = 1; seq <= 30; ++seq) EXPECT_EQ(sendings(seq), 1) << seq;
    EXPECT_FALSE(k_->early_off);
}

TEST_F(KermitWindowTiming, ResendsAPacketWhoseAckIsLateAndKeepsResendingWhenItWasLost) {
    at(100);
    ack(1);
    at(120);
    ack(3);  // 2 lost: the ACKs of later packets do not hold it back
    at(130);
    ack(4);
    at(2000);
    idle();
    ASSERT_EQ(sendings(2), 2);
    at(2100);
    ack(2);  // a round trip after the resend, nothing handed over before it pending
    EXPECT_FALSE(k_->early_off);
    EXPECT_EQ(k_->backoff, 0);
}

// An ACK that answers the first sending of a packet sent again early (it
// comes sooner than any round trip after the resend) shows the resend was
// needless: the allowance doubles and nothing more goes early for this
// file.
TEST_F(KermitWindowTiming, AnAckForTheFirstSendingStopsEarlyResends) {
    at(100);
    ack(1);
    at(2000);
    idle();
    ASSERT_EQ(sendings(2), 2);
    at(2001);
    ack(2);
    EXPECT_TRUE(k_->early_off);
    EXPECT_EQ(k_->backoff, 1);
    at(9000);  // 3's ACK late: now only the time-out sends it again
    idle();
    EXPECT_EQ(sendings(3), 1);
}

// A receiver that holds back its ACKs past a gap answers the packets after
// the gap all at once when the packet sent again has filled it: none of
// them goes again, and the resend is not taken for needless.
TEST_F(KermitWindowTiming, AcksHeldBackPastAGapComeAfterTheResend) {
    at(100);
    ack(1);  // 2 lost; 3 and 4 arrive, their ACKs held
    at(2000);
    idle();
    ASSERT_EQ(sendings(2), 2);
    at(2100);
    ack(2);
    ack(3);
    ack(4);
    EXPECT_EQ(sendings(3), 1);
    EXPECT_EQ(sendings(4), 1);
    EXPECT_FALSE(k_->early_off);
}

// The whole file through a line whose buffer the sender cannot see (a pty
// or socket: tx_pending() is 0), at 9600 with a window of 31: every packet
// waits behind up to thirty others, far longer than the round trips of the
// packets before the window.
// Not one goes twice.
TEST(KermitDeepBuffer, NoPacketIsSentTwice) {
    rig::reset();
    std::string body;
    for (int i = 0; i < 200; ++i) body += "line " + std::to_string(i) + "\n";  // ~38 packets
    xt::MemFiles files;
    files.files["s.txt"] = body;
    PeerLine line;
    line.paced = line.hidden_queue = true;
    ktest::Receiver r;
    r.init = ktest::init_field('3', 12, 31);
    r.attach(line);
    ktest::Status status;
    kermit::KermitParams params;
    KermitOutcome out;
    ASSERT_EQ(kermit_run(line, status, files, params, XferDirection::Send, 'N', {"s.txt"}, &out), KermitResult::Ended);
    ASSERT_EQ(r.files.size(), 1u);
    EXPECT_TRUE(ktest::decode_field(r.files[0], true) == body);
    // A packet sent again is one whose sequence number and data match one
    // of the last 63 data packets sent.
    std::vector<const Pkt*> data;
    int again = 0;
    for (const Pkt& p : line.sent) {
        if (p.type != 'D') continue;
        for (size_t i = data.size() > 63 ? data.size() - 63 : 0; i < data.size(); ++i)
            again += data[i]->seq == p.seq && data[i]->data == p.data;
        data.push_back(&p);
    }
    EXPECT_GT(data.size(), 31u);  // more than a window
    EXPECT_EQ(again, 0);
    EXPECT_EQ(line.count('N'), 0);
}

// The receiver's ACKs of a window of 8 from packet 2, as the packets
// arrive: each goes once on a clean line; after a loss (a gap, a packet
// again) each ACK also repeats the one before.
TEST(KermitAckRepeats, OnlyAfterALoss) {
    struct Case {
        const char* name;
        std::vector<int> arrivals;
        const char* answers;
    } cases[] = {
        {"clean", {2, 3, 4, 5}, "Y2 Y3 Y4 Y5"},
        {"a gap", {2, 4, 5, 3}, "Y2 Y4 N3 Y5 Y4 Y3 Y5"},
        {"a packet again", {2, 3, 3, 4, 5}, "Y2 Y3 Y3 Y4 Y3 Y5 Y4"},
    };
    for (const auto& c : cases) {
        rig::reset();
        PeerLine line;
        ktest::Status status;
        xt::MemFiles files;
        kermit::KermitParams params;
        params.windows = true;
        params.window = 8;
        auto k = std::make_unique<kermit::Kermit>(line, status, files, params);
        k->state = kermit::State::RecvWindow;
        k->pktnum = 2;
        kermit::window_start_receiver(*k);
        for (int seq : c.arrivals) {
            const uint8_t field[] = {'a', 'b'};
            ASSERT_TRUE(kermit::window_data(*k, seq, field, 2)) << c.name;
        }
        std::string got;
        for (const Pkt& p : line.sent) got += (got.empty() ? "" : " ") + std::string(1, p.type) + std::to_string(p.seq);
        EXPECT_EQ(got, c.answers) << c.name;
    }
}

// A quiet period is the engines' quiet time for a whole packet at the live
// speed, never longer than the fixed time it replaces.
TEST(KermitQuiet, ScaledToTheLine) {
    struct Case {
        int baud_code;
        uint64_t slack_ms;
        uint64_t fixed_ms;
        uint64_t quiet_ms;
    } cases[] = {
        {96, 0, 1000, 150},     // 96 characters: 100 ms, and the margin
        {1152, 0, 1000, 59},
        {1152, 200, 1000, 259},  // a connection that may hold bytes back
        {3, 0, 1000, 1000},     // at 300 baud a packet takes longer than the fixed time
        {1152, 0, 50, 50},
    };
    for (const auto& c : cases) {
        rig::reset();
        PeerLine line;
        line.baud = c.baud_code;
        line.slack = c.slack_ms;
        ktest::Status status;
        xt::MemFiles files;
        kermit::KermitParams params;
        auto k = std::make_unique<kermit::Kermit>(line, status, files, params);
        EXPECT_EQ(kermit::quiet_ms(*k, c.fixed_ms), c.quiet_ms) << c.baud_code << " " << c.slack_ms;
    }
}

}  // namespace
