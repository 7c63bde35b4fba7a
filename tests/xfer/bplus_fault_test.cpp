// B+ over a bad line: corrupted and lost bytes, lost acknowledgements, a host
// that goes silent, the host's failure packets and the user's cancel.
#include <gtest/gtest.h>

#include "bplus_fixture.h"

using bphost::Co;
using bphost::Host;
using bptest::as_string;
using bptest::Session;

namespace {

// Flips one byte at the given index of one direction.
std::function<bool(uint64_t, uint8_t&)> flip_at(uint64_t at) {
    return [at](uint64_t i, uint8_t& b) {
        if (i == at) b ^= 0x41;
        return true;
    };
}
std::function<bool(uint64_t, uint8_t&)> drop_at(uint64_t at) {
    return [at](uint64_t i, uint8_t&) { return i != at; };
}

// A cancel key is one press: it asks once.
std::function<bool()> once(std::function<bool()> when) {
    return [when, fired = false]() mutable {
        if (fired || !when()) return false;
        fired = true;
        return true;
    };
}

Co<bool> download_script(Host& h, std::vector<uint8_t> data, int* r) {
    if (!co_await h.open()) co_return false;
    *r = co_await h.download("F.BIN", data);
    h.send_text("\r\n");
    {
        auto value = *r == bphost::kOk;
        co_return value;
    }
}

TEST(BplusFaults, DownloadSurvivesACorruptedOrLostByteAnywhere) {
    auto data = bptest::pattern(2600);
    for (bool crc : {false, true}) {
        for (bool lose : {false, true}) {
            // The 8-bit checksum misses about one lost byte in 256; only the
            // CRC is held to every loss.
            if (lose && !crc) continue;
            // From the first data packet on: a bad byte in the host's first
            // words ends the run, as any text from the host does.
            for (uint64_t at = 40; at < 2900; at += 53) {
                bphost::HostOptions o;
                o.params = {1, 1, 4, static_cast<uint8_t>(crc)};
                Session t(o);
                t.wire.fault_to_pc = lose ? drop_at(at) : flip_at(at);
                bptest::MemDir dir;
                BplusDirFiles files(dir.mem, dir.path());
                int r = 99;
                t.run(files, [&](Host& h) { return download_script(h, data, &r); });
                ASSERT_EQ(r, bphost::kOk) << "crc " << crc << " lose " << lose << " at " << at;
                ASSERT_TRUE(dir.read("F.BIN") == as_string(data))
                    << "crc " << crc << " lose " << lose << " at " << at;
            }
        }
    }
}

TEST(BplusFaults, UploadSurvivesACorruptedOrLostByteAnywhere) {
    auto data = bptest::pattern(2600, 9);
    for (bool lose : {false, true}) {
        for (uint64_t at = 0; at < 2800; at += 47) {
            Session t;
            t.wire.fault_to_host = lose ? drop_at(at) : flip_at(at);
            bptest::MemDir dir;
            dir.write("U.BIN", as_string(data));
            BplusDirFiles files(dir.mem, dir.path());
            std::optional<std::vector<uint8_t>> got;
            t.run(files, [&](Host& h) -> Co<bool> {
                if (!co_await h.open()) co_return false;
                got = co_await h.upload("U.BIN");
                h.send_text("\r\n");
                {
                    auto value = got.has_value();
                    co_return value;
                }
            });
            ASSERT_TRUE(got) << "lose " << lose << " at " << at;
            ASSERT_TRUE(*got == data) << "lose " << lose << " at " << at;
            EXPECT_EQ(t.status.last(), "Transfer Complete");
        }
    }
}

TEST(BplusFaults, LostAcknowledgementsOfAnUploadAreResynchronised) {
    for (int window : {0, 1}) {
        bphost::HostOptions o;
        o.params = {1, static_cast<uint8_t>(window), 1, 1};
        o.lose_acks = {2, 5, 6};
        Session t(o);
        auto data = bptest::pattern(128 * 8, 4);
        bptest::MemDir dir;
        dir.write("L.BIN", as_string(data));
        BplusDirFiles files(dir.mem, dir.path());
        std::optional<std::vector<uint8_t>> got;
        t.run(files, [&](Host& h) -> Co<bool> {
            if (!co_await h.open()) co_return false;
            got = co_await h.upload("L.BIN");
            h.send_text("\r\n");
            {
                auto value = got.has_value();
                co_return value;
            }
        });
        ASSERT_TRUE(got) << window;
        EXPECT_EQ(*got, data);
        EXPECT_EQ(t.end, kBpEndText);
    }
}

TEST(BplusFaults, LostAcknowledgementsOfADownloadAreAnsweredAgain) {
    bphost::HostOptions o;
    o.ignore_packets = {3, 4, 7};  // the host never hears the PC's first ack of these
    Session t(o);
    auto data = bptest::pattern(512 * 6, 5);
    bptest::MemDir dir;
    BplusDirFiles files(dir.mem, dir.path());
    int r = 99;
    t.run(files, [&](Host& h) { return download_script(h, data, &r); });
    EXPECT_EQ(r, bphost::kOk);
    EXPECT_EQ(dir.read("F.BIN"), as_string(data));  // no packet written twice
    int enqs = 0;
    for (auto& l : t.host.log) enqs += l == "enq";
    EXPECT_EQ(enqs, 3);
}

// A packet whose end or lead-in was damaged is answered with NAK as soon as
// the host has fallen silent, long before the host's own time-out would ask
// with ENQ (or ours would end the wait).
TEST(BplusFaults, DamagedPacketIsRefusedOnceTheHostFallsSilent) {
    auto data = bptest::pattern(512 * 6, 3);
    for (bool lead_in : {false, true}) {
        for (int nth : {3, 6}) {  // data packets (a bad lead-in before them ends the run)
            Session t;
            // Raw ETX and the "B" after a raw DLE only ever end or start a packet.
            t.wire.fault_to_pc = [lead_in, nth, seen = 0, prev = 0](uint64_t, uint8_t& b) mutable {
                bool hit = lead_in ? prev == 0x10 && b == 'B' : b == 0x03;
                prev = prev == 0x10 ? 0 : b;
                if (hit && ++seen == nth) b ^= 0x40;
                return true;
            };
            bptest::MemDir dir;
            BplusDirFiles files(dir.mem, dir.path());
            int r = 99;
            t.run(files, [&](Host& h) { return download_script(h, data, &r); });
            const std::string label = std::string(lead_in ? "lead-in " : "end ") + std::to_string(nth);
            EXPECT_EQ(r, bphost::kOk) << label;
            EXPECT_TRUE(dir.read("F.BIN") == as_string(data)) << label;
            int naks = 0, enqs = 0;
            for (auto& l : t.host.log) naks += l == "nak", enqs += l == "enq";
            EXPECT_EQ(naks, 1) << label;
            EXPECT_EQ(enqs, 0) << label;
        }
    }
}

TEST(BplusFaults, SilentHostEndsADownloadWithoutHanging) {
    Session t;
    bptest::MemDir dir;
    BplusDirFiles files(dir.mem, dir.path());
    t.run(files, [&](Host& h) -> Co<bool> {
        if (!co_await h.start()) co_return false;
        const std::vector<uint8_t> req = {'D', 'B', 'S', '.', 'B', 'I', 'N'};
        h.send_packet('T', req);
        co_return true;  // and never another word
    });
    EXPECT_EQ(t.end, kBpEndFailed);
    EXPECT_TRUE(t.status.saw("Aborting..."));
    EXPECT_EQ(t.status.last(), "Transfer Cancelled");
    EXPECT_EQ(t.status.end_lines()[0], "Transfer failed: S.BIN is incomplete, 0 bytes");
}

TEST(BplusFaults, SilentHostEndsAnUploadWithoutHanging) {
    Session t;
    bptest::MemDir dir;
    dir.write("S.BIN", as_string(bptest::pattern(3000)));
    BplusDirFiles files(dir.mem, dir.path());
    t.run(files, [&](Host& h) -> Co<bool> {
        if (!co_await h.start()) co_return false;
        const std::vector<uint8_t> req = {'U', 'B', 'S', '.', 'B', 'I', 'N'};
        h.send_packet('T', req);
        co_return true;
    });
    EXPECT_EQ(t.end, kBpEndFailed);
    EXPECT_EQ(t.status.last(), "Transfer Cancelled");
}

// A host that answers every resynchronisation with the number before the
// outstanding packet but never acknowledges it: the PC resends, and still
// gives up after a bounded number of tries.
TEST(BplusFaults, HostThatNeverAcknowledgesIsGivenUpOn) {
    Session t;
    bptest::MemDir dir;
    dir.write("S.BIN", as_string(bptest::pattern(3000)));
    BplusDirFiles files(dir.mem, dir.path());
    int resync_answers = 0;
    t.run(files, [&](Host& h) -> Co<bool> {
        if (!co_await h.start()) co_return false;
        const std::vector<uint8_t> req = {'U', 'B', 'S', '.', 'B', 'I', 'N'};
        h.send_packet('T', req);  // sequence 1: the PC's data comes as 2
        for (int n = 0; n < 100000; ++n) {
            int c = co_await t.wire.host_recv(60000);
            if (c == bphost::TIMEOUT) co_return true;
            if (c == bphost::ENQ) {
                ++resync_answers;
                t.wire.host_send(bphost::DLE);
                t.wire.host_send('1');
            }
        }
        co_return false;
    });
    EXPECT_EQ(t.end, kBpEndFailed);
    EXPECT_GT(resync_answers, 2);
    EXPECT_LT(resync_answers, 40);
}

TEST(BplusFaults, HostFailureDuringDownload) {
    Session t;
    bptest::MemDir dir;
    BplusDirFiles files(dir.mem, dir.path());
    int r = 99;
    t.run(files, [&](Host& h) -> Co<bool> {
        if (!co_await h.open()) co_return false;
        r = co_await h.download("H.BIN", bptest::pattern(4000), -1, 1024);
        h.send_text("\r\n");
        co_return true;
    });
    EXPECT_EQ(r, bphost::kSentF);  // and the PC acknowledged it
    EXPECT_EQ(t.status.last(), "Failure...aborting");
    EXPECT_EQ(dir.read("H.BIN").size(), 1024u);
    EXPECT_EQ(t.end, kBpEndText);
    EXPECT_EQ(t.status.end_lines(), std::vector<std::string>{"Transfer failed: H.BIN is incomplete, 1024 bytes"});
}

TEST(BplusFaults, HostFailureDuringUpload) {
    bphost::HostOptions o;
    o.fail_upload_after = 2;
    Session t(o);
    bptest::MemDir dir;
    dir.write("H.BIN", as_string(bptest::pattern(4000)));
    BplusDirFiles files(dir.mem, dir.path());
    t.run(files, [&](Host& h) -> Co<bool> {
        if (!co_await h.open()) co_return false;
        co_await h.upload("H.BIN");
        co_return true;
    });
    ASSERT_FALSE(t.host.log.empty());
    EXPECT_EQ(t.host.log.back(), "F acked");
    EXPECT_EQ(t.end, kBpEndFailed);
    EXPECT_EQ(t.status.last(), "Transfer Cancelled");
}

TEST(BplusCancel, WhileHoldingForStart) {
    Session t;
    bptest::MemDir dir;
    BplusDirFiles files(dir.mem, dir.path());
    int polls = 0;
    t.status.cancel_when = once([&] { return ++polls > 3; });
    uint8_t reason = 0;
    t.run(files, [&](Host& h) -> Co<bool> {
        reason = co_await h.failure_reply();
        co_return true;
    });
    EXPECT_EQ(t.end, kBpEndCancelled);
    EXPECT_EQ(reason, 'A');
    EXPECT_EQ(t.status.last(), "Remote cancel");
}

TEST(BplusCancel, DuringADownload) {
    Session t;
    bptest::MemDir dir;
    BplusDirFiles files(dir.mem, dir.path());
    t.status.cancel_when = once([&] { return t.status.bytes >= 1024; });
    int r = 99;
    t.run(files, [&](Host& h) { return download_script(h, bptest::pattern(8000), &r); });
    EXPECT_EQ(r, 'A');
    EXPECT_TRUE(t.status.saw("Remote cancel"));
    EXPECT_EQ(t.status.last(), "Transfer Cancelled");
    EXPECT_EQ(t.end, kBpEndFailed);
}

TEST(BplusCancel, DuringAnUpload) {
    Session t;
    bptest::MemDir dir;
    dir.write("C.BIN", as_string(bptest::pattern(8000)));
    BplusDirFiles files(dir.mem, dir.path());
    t.status.cancel_when = once([&] { return t.status.bytes >= 1024; });
    std::optional<std::vector<uint8_t>> got;
    t.run(files, [&](Host& h) -> Co<bool> {
        if (!co_await h.open()) co_return false;
        got = co_await h.upload("C.BIN");
        co_return true;
    });
    EXPECT_FALSE(got);
    EXPECT_EQ(t.host.fail_reason, 'A');
    EXPECT_EQ(t.status.last(), "Transfer Cancelled");
}

}  // namespace
