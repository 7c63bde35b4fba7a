// Transfers over a noisy simulated line (about one damaged byte in 2000,
// both ways): each either arrives byte for byte or fails, and a failed
// receive leaves no file behind. Ymodem-G has no error recovery: it fails
// cleanly on the first error.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <thread>

#include "rig/fd_line.h"
#include "xmodem_peer.h"

using namespace xi;

namespace {

// The three rates add up to 0.0004 + 0.00005 + 0.000025 = 0.000475, about one fault in 2100 bytes.
// Both directions get the same rates, and only the seed differs between calls.
linesim::Config noisy(uint64_t seed) {
    linesim::Config c;
    c.seed = seed;
    linesim::Faults f;
    f.bit_error = 1.0 / 2500;
    f.drop = 1.0 / 20000;
    f.burst = 1.0 / 40000;
    c.a_to_b = c.b_to_a = f;
    return c;
}

struct Case {
    const char* name;
    // True when the engine sends and lrzsz receives (rx, rb). False when lrzsz sends (sx, sb). It
    // also decides whose directory the peer runs in.
    bool we_send;
    XmMode mode;
    std::vector<std::string> peer;  // the file names are added
    uint64_t seed;
};

// googletest finds this through the namespace of Case and uses it in failure messages. Without it,
// the parameter would be shown as raw bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name << " seed " << c.seed; }

// Test names must be unique within a suite and may hold only letters, digits and underscores. The
// seed is added because names repeat: rx_xmodem_crc with seeds 1 and 2 gives rx_xmodem_crc_1 and
// rx_xmodem_crc_2.
std::string case_name(const ::testing::TestParamInfo<Case>& i) {
    return std::string(i.param.name) + "_" + std::to_string(i.param.seed);
}

class Noisy : public ::testing::TestWithParam<Case> {};

}  // namespace

// Either outcome passes, but each has its own checks: a claimed success must have the right bytes
// on disk, and a failure must leave no damaged file and must end with the cancel sequence.
TEST_P(Noisy, CompletesIntactOrFailsCleanly) {
    const Case& c = GetParam();
    rig::TempDir tx, rx;
    // 3000 is not a multiple of 128, so an Xmodem receiver ends up with padding: 24 blocks of 128
    // make 3072 bytes, 72 of them pad.
    const std::string a = pattern(3000, static_cast<unsigned>(c.seed)), b = pattern(1100, 9);
    const bool batch = c.mode.batch != XmBatch::None;
    tx.write("a.bin", a);
    tx.write("b.bin", b);
    linesim::Config cfg = noisy(c.seed);
    PeerRun r;
    std::vector<std::string> argv = c.peer;
    if (c.we_send) {
        xfer_file_entry e2{"B.BIN", tx.file("b.bin"), nullptr};
        // Plain Xmodem carries a single file, so the second entry is linked in only for a batch.
        xfer_file_entry e1{"A.BIN", tx.file("a.bin"), batch ? &e2 : nullptr};
        // Xmodem sends no file name, so rx must be told one. rb takes its names from the header
        // blocks.
        if (!batch) argv.push_back("A.BIN");
        r = run_with_peer(argv, rx.path(), c.mode, &e1, nullptr, nullptr, &cfg, 120000);
        // The contents are checked only when both sides report success. Noise near the end can
        // leave one side content and the other not, and that counts as a permitted failure.
        if (r.engine_result == kXmOk && r.peer_exit == 0) {
            std::string got = rx.read("A.BIN");
            // Only the first a.size() bytes are compared, because an Xmodem receiver cannot tell
            // padding from data.
            EXPECT_TRUE(got.compare(0, a.size(), a) == 0);
            if (batch) {
                EXPECT_TRUE(rx.read("B.BIN") == b);
            }
        }
    } else {
        argv.push_back("a.bin");
        if (batch) argv.push_back("b.bin");
        // A batch stores the names the peer sends, in their case.
        const std::string a_name = batch ? "a.bin" : "A.BIN";
        std::string target = rx.file(a_name);
        // A null send list makes the engine receive. Xmodem gets the full path to write to. A
        // batch gets a null name and only the directory, since the names come from the peer.
        r = run_with_peer(argv, tx.path(), c.mode, nullptr, batch ? nullptr : target.c_str(),
                          rx.path().c_str(), &cfg, 120000);
        if (r.engine_result == kXmOk) {
            std::string got = rx.read(a_name);
            if (batch) {
                EXPECT_TRUE(got == a) << "corrupt file reported as received";
                EXPECT_TRUE(rx.read("b.bin") == b);
            } else {
                ASSERT_GE(got.size(), a.size());
                EXPECT_TRUE(got.compare(0, a.size(), a) == 0) << "corrupt file reported as received";
                // Whole blocks were stored: 3000 bytes become 3072, with 128-byte blocks and with
                // 1024-byte blocks alike.
                EXPECT_EQ(got.size() % 128, 0u);
            }
        } else {
            // The file being received when it failed is gone; a batch keeps
            // the files finished before.
            if (!batch) {
                EXPECT_FALSE(file_exists(target));
            }
            // A batch may fail on its second file, after a.bin was finished. So a.bin may be
            // present or absent, but if present it must be complete.
            if (batch && file_exists(rx.file(a_name))) {
                EXPECT_TRUE(rx.read(a_name) == a);
            }
            // This passes when b.bin is absent or equal to b. Only a file with wrong contents
            // fails it.
            EXPECT_FALSE(file_exists(rx.file("b.bin")) && rx.read("b.bin") != b);
        }
    }
    if (r.engine_result != kXmOk) {
        // Five CANs and five backspaces fill the ten bytes that last_sent keeps, so the check also
        // fails if the engine writes anything after its cancel sequence.
        EXPECT_EQ(r.last_sent, "\x18\x18\x18\x18\x18\b\b\b\b\b") << "no cancel sequence";
    }
    // Success and clean failure both pass, so this line is what shows which of them a run took.
    std::printf("%s: engine %d, peer %d\n", c.name, r.engine_result, r.peer_exit);
}

// rb gets -u to keep upper-case names, since the checks look for A.BIN and B.BIN. rx gets -c to
// ask for CRC. Each seed is used once, so no two cases share a fault pattern by seed.
INSTANTIATE_TEST_SUITE_P(
    Lrzsz, Noisy,
    ::testing::Values(Case{"rx_xmodem_crc", false, xm::kCrc, {"sx", "-q"}, 1},
                      Case{"rx_xmodem_crc", false, xm::kCrc, {"sx", "-q"}, 2},
                      Case{"rx_xmodem_sum", false, xm::kChecksum, {"sx", "-q"}, 3},
                      Case{"rx_xmodem_1k", false, xm::k1K, {"sx", "-q", "-k"}, 4},
                      Case{"rx_ymodem", false, xm::kYmodem, {"sb", "-q"}, 5},
                      Case{"rx_ymodem", false, xm::kYmodem, {"sb", "-q"}, 6},
                      Case{"tx_xmodem_crc", true, xm::kCrc, {"rx", "-q", "-c"}, 7},
                      Case{"tx_xmodem_1k", true, xm::k1K, {"rx", "-q", "-c"}, 8},
                      Case{"tx_ymodem", true, xm::kYmodem, {"rb", "-q", "-u"}, 9},
                      Case{"tx_ymodem", true, xm::kYmodem, {"rb", "-q", "-u"}, 10}),
    case_name);

// Our Ymodem-G sender and receiver, each on its own pty, joined by the line
// simulator.
namespace {

struct GRun {
    int sent = -99, received = -99;
};

// Both engine calls block until their transfer ends, so the sender runs on a second thread while
// the receiver runs on the caller's. The list is passed by pointer and must stay alive until the
// join, which comes before the return.
GRun ymodem_g_pair(const xfer_file_entry* list, const std::string& rx_dir,
                   const linesim::Config& cfg) {
    linesim::Pty p1, p2;
    linesim::Relay relay(p1.end(), p2.end(), cfg);
    relay.start();
    int f1 = open(p1.slave_path().c_str(), O_RDWR | O_NOCTTY);
    int f2 = open(p2.slave_path().c_str(), O_RDWR | O_NOCTTY);
    GRun out;
    std::thread sender([&] {
        rig::FdLine line(f1);
        NullStatus st;
        XmEnv env{line, st, xfer_disk_files(), false};
        // The sender starts in ordinary Ymodem mode. It is the receiver, asking with "G", that
        // turns the transfer into a stream.
        XmMode m = xm::kYmodem;
        out.sent = xm_send_with(env, m, list);
    });
    {
        rig::FdLine line(f2);
        NullStatus st;
        XmEnv env{line, st, xfer_disk_files(), true};
        XmMode m = xm::kYmodemG;
        out.received = xm_receive_with(env, m, nullptr, rx_dir.c_str());
    }
    // The join comes before the relay stops, because the sender may still be using the line, and
    // before out is returned, because the thread writes out.sent by reference.
    sender.join();
    relay.stop();
    close(f1);
    close(f2);
    return out;
}

}  // namespace

TEST(YmodemG, OurSenderAndReceiverStreamABatch) {
    rig::TempDir tx, rx;
    // The sizes cover the edges: no data at all, exactly four blocks of 1024, and a last block
    // that is only partly filled. Ymodem sends the length, so the received files must match
    // without padding.
    const std::string empty, exact = pattern(4096, 11), big = pattern(1024 * 1024 + 1000, 12);
    tx.write("e", empty);
    tx.write("x", exact);
    tx.write("b", big);
    xfer_file_entry e3{"BIG.BIN", tx.file("b"), nullptr};
    xfer_file_entry e2{"EXACT.BIN", tx.file("x"), &e3};
    xfer_file_entry e1{"EMPTY.TXT", tx.file("e"), &e2};
    GRun r = ymodem_g_pair(&e1, rx.path(), linesim::Config{});
    EXPECT_EQ(r.sent, kXmOk);
    EXPECT_EQ(r.received, kXmOk);
    // An empty file has no bytes to compare, so its existence is what gets tested.
    EXPECT_TRUE(file_exists(rx.file("EMPTY.TXT")));
    EXPECT_TRUE(rx.read("EXACT.BIN") == exact);
    EXPECT_TRUE(rx.read("BIG.BIN") == big);
}

TEST(YmodemG, FailsCleanlyOnTheFirstError) {
    // At about one fault in 2100 bytes, 200000 bytes meet some 95 faults, so the failure branch is
    // the one to expect. The success branch still insists on intact data.
    for (uint64_t seed : {21, 22, 23}) {
        rig::TempDir tx, rx;
        const std::string big = pattern(200000, static_cast<unsigned>(seed));
        tx.write("b", big);
        xfer_file_entry e{"BIG.BIN", tx.file("b"), nullptr};
        GRun r = ymodem_g_pair(&e, rx.path(), noisy(seed));
        if (r.received == kXmOk) {
            EXPECT_TRUE(rx.read("BIG.BIN") == big) << seed;
        } else {
            EXPECT_EQ(r.received, kXmRemoteCan) << seed;  // the receiver gives up at once
            EXPECT_EQ(r.sent, kXmRemoteCan) << seed;      // and the sender hears its CANs
            EXPECT_FALSE(file_exists(rx.file("BIG.BIN"))) << seed;
        }
    }
}

TEST(YmodemG, ReceiveStreamedFromSb) {
    // lrzsz's sb streams when asked with "G" (our receiver never answers a
    // data block in Ymodem-G, so a sender waiting for answers would fail).
    rig::TempDir tx, rx;
    const std::string a = pattern(50000, 31);
    tx.write("a.bin", a);
    PeerRun r = run_with_peer({"sb", "-q", "a.bin"}, tx.path(), xm::kYmodemG, nullptr, nullptr,
                              rx.path().c_str());
    EXPECT_EQ(r.engine_result, kXmOk);
    EXPECT_EQ(r.peer_exit, 0);
    EXPECT_TRUE(rx.read("a.bin") == a);
    EXPECT_EQ(r.protocol, "Ymodem-G");
}

TEST(YmodemG, NoisyStreamFromSbFailsCleanly) {
    for (uint64_t seed : {41, 42, 43}) {
        rig::TempDir tx, rx;
        const std::string a = pattern(60000, static_cast<unsigned>(seed));
        tx.write("a.bin", a);
        linesim::Config cfg = noisy(seed);
        // The wait for sb is cut to 2000 ms and its exit status is not tested, because a cancelled
        // sb may not leave promptly. Some 28 faults are expected in 60000 bytes.
        PeerRun r = run_with_peer({"sb", "-q", "a.bin"}, tx.path(), xm::kYmodemG, nullptr, nullptr,
                                  rx.path().c_str(), &cfg, 2000);  // sb may linger
        if (r.engine_result == kXmOk) {
            EXPECT_TRUE(rx.read("a.bin") == a) << seed;
        } else {
            EXPECT_EQ(r.engine_result, kXmRemoteCan) << seed;
            EXPECT_FALSE(file_exists(rx.file("a.bin"))) << seed;
            EXPECT_EQ(r.last_sent, "\x18\x18\x18\x18\x18\b\b\b\b\b") << seed;
        }
    }
}
