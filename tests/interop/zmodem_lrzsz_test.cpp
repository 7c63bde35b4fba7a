// Our Zmodem engine against lrzsz's sz and rz over a pty, clean and through
// the line simulator.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "rig/pattern.h"
#include "rig/tempdir.h"
#include "zmodem_peer.h"

using namespace zi;

namespace {

// One mebibyte plus 1000 bytes, so the file does not end on a 1024-byte boundary.
const size_t kBig = 1024 * 1024 + 1000;

// Text with every control character a line may mangle, and CR after "@".
std::string awkward_text() {
    // Each round adds 21 bytes, 63000 in all. The counter byte runs through all 256 values more
    // than eleven times. It is added with push_back because appending a C string would stop at the
    // zero byte.
    std::string s;
    for (int i = 0; i < 3000; ++i) {
        s += "line @\r\n";
        s.push_back(static_cast<char>(i % 256));
        // The run ends in "**", 0x18 and "B00", which looks like the start of a Zmodem hex header
        // inside file data. The literal is split because B00 would otherwise be read as more
        // digits of the \x18 escape.
        s += "\x18\x11\x13\x10\x7f\xff**\x18" "B00";
    }
    return s;
}

}  // namespace

TEST(ZmodemLrzsz, ReceiveBatchFromSz) {
    struct Case {
        const char* what;
        std::vector<std::string> sz_extra;
        bool crc32;
    } cases[] = {
        {"crc32", {}, true},
        {"crc16", {}, false},
        {"escape all controls", {"-e"}, true},
        {"8k subpackets", {"-8"}, true},
    };
    for (const auto& c : cases) {
        ZmReceiveOptions ro;
        // CRC-16 is reached by not offering CRC-32 from the receiving side. The sz command is the
        // same in the first two rows.
        ro.offer_crc32 = c.crc32;
        rig::TempDir tx, rx;
        const std::string empty, text = awkward_text(), big = rig::pattern(kBig, 11);
        tx.write("empty.txt", empty);
        tx.write("Text.txt", text);
        tx.write("big.bin", big);
        std::vector<std::string> argv = {"sz", "-q"};
        argv.insert(argv.end(), c.sz_extra.begin(), c.sz_extra.end());
        argv.insert(argv.end(), {"empty.txt", "Text.txt", "big.bin"});
        ZmRun r = run_zmodem_peer(argv, tx.path(), nullptr, rx.path(), nullptr, {}, ro);
        EXPECT_EQ(r.result, ZmResult::Ok) << c.what;
        EXPECT_EQ(r.peer_exit, 0) << c.what;
        EXPECT_EQ(rx.read("empty.txt"), empty) << c.what;
        // Large contents are compared inside EXPECT_TRUE, so a mismatch does not print both files
        // in full.
        EXPECT_TRUE(rx.read("Text.txt") == text) << c.what;
        EXPECT_TRUE(rx.read("big.bin") == big) << c.what;
    }
}

TEST(ZmodemLrzsz, SendBatchToRz) {
    rig::TempDir tx, rx;
    const std::string empty, text = awkward_text(), big = rig::pattern(kBig, 12);
    tx.write("e", empty);
    tx.write("t", text);
    tx.write("b", big);
    xfer_file_entry e3{"big.bin", tx.file("b"), nullptr};
    xfer_file_entry e2{"Text.txt", tx.file("t"), &e3};
    xfer_file_entry e1{"empty.txt", tx.file("e"), &e2};
    // A non-null list selects sending, and the receive directory argument is then not used.
    ZmRun r = run_zmodem_peer({"rz", "-q"}, rx.path(), &e1, "");
    EXPECT_EQ(r.result, ZmResult::Ok);
    EXPECT_EQ(r.peer_exit, 0);
    EXPECT_EQ(rx.read("empty.txt"), empty);
    EXPECT_TRUE(rx.read("Text.txt") == text);
    EXPECT_TRUE(rx.read("big.bin") == big);
}

// With -e, rz asks the sender to escape all control characters, so the engine must change its
// encoding at the peer's request. The awkward text gives it every control value to escape.
TEST(ZmodemLrzsz, SendToRzThatEscapesEveryControl) {
    rig::TempDir tx, rx;
    const std::string text = awkward_text();
    tx.write("t", text);
    xfer_file_entry e{"Text.txt", tx.file("t"), nullptr};
    ZmRun r = run_zmodem_peer({"rz", "-q", "-e"}, rx.path(), &e, "");
    EXPECT_EQ(r.result, ZmResult::Ok);
    EXPECT_EQ(r.peer_exit, 0);
    EXPECT_TRUE(rx.read("Text.txt") == text);
}

// One byte in 2000 damaged, each way: both directions recover (ZRPOS at
// the last good offset, the sender backing up) and the file arrives whole.
linesim::Config noisy(uint64_t seed) {
    linesim::Config cfg;
    // The rate also sets the engine's own line speed: run_zmodem_peer divides it by 100 and passes
    // 1152. Left unset, it would use 9216.
    cfg.baud = 115200;
    cfg.a_to_b.bit_error = cfg.b_to_a.bit_error = 1.0 / 2000;
    cfg.seed = seed;
    return cfg;
}

TEST(ZmodemLrzsz, ReceiveFromSzOverANoisyLine) {
    // 49152 bytes at one fault in 2000 give about 25 faults on the data path, enough to force
    // repeated recovery.
    const std::string data = rig::pattern(48 * 1024, 13);
    for (uint64_t seed : {1u, 2u}) {
        const linesim::Config cfg = noisy(seed);
        rig::TempDir tx, rx;
        tx.write("noisy.bin", data);
        ZmRun r = run_zmodem_peer({"sz", "-q", "noisy.bin"}, tx.path(), nullptr, rx.path(), &cfg);
        EXPECT_EQ(r.result, ZmResult::Ok) << seed;
        // A run in which the simulator damaged nothing would prove nothing about recovery, so at
        // least one fault in either direction is required.
        EXPECT_GT(r.stats.faults[0] + r.stats.faults[1], 0u);
        EXPECT_TRUE(rx.read("noisy.bin") == data) << seed;
    }
}

TEST(ZmodemLrzsz, SendToRzOverANoisyLine) {
    const std::string data = rig::pattern(48 * 1024, 14);
    for (uint64_t seed : {1u, 2u}) {
        const linesim::Config cfg = noisy(seed);
        rig::TempDir tx, rx;
        tx.write("n", data);
        xfer_file_entry e{"noisy.bin", tx.file("n"), nullptr};
        ZmRun r = run_zmodem_peer({"rz", "-q"}, rx.path(), &e, "", &cfg);
        EXPECT_EQ(r.result, ZmResult::Ok) << seed;
        EXPECT_EQ(r.peer_exit, 0) << seed;
        EXPECT_TRUE(rx.read("noisy.bin") == data) << seed;
    }
}

// A download stopped part-way (Esc) with crash recovery offered keeps its
// partial file; sz -r again resumes it from there and the file is whole.
// Without -r the partial file goes.
TEST(ZmodemLrzsz, ACutDownloadResumesWithSzR) {
    linesim::Config cfg;
    // No faults are set, only a speed. At ten bits a byte, 115200 baud moves about 11520 bytes a
    // second, so the 60000-byte mark comes well before the end of the file.
    cfg.baud = 115200;
    rig::TempDir tx, rx;
    const std::string big = rig::pattern(200000, 21);
    tx.write("big.bin", big);
    // The last argument is asked with the latest byte count the engine has shown, and returning
    // true from 60000 on acts as the user's cancel.
    ZmRun cut = run_zmodem_peer({"sz", "-q", "-r", "big.bin"}, tx.path(), nullptr, rx.path(), &cfg, {}, {},
                                [](long bytes) { return bytes >= 60000; });
    EXPECT_EQ(cut.result, ZmResult::Cancelled);
    const std::string part = rx.read("big.bin");
    ASSERT_GE(part.size(), 60000u);
    ASSERT_LT(part.size(), big.size());
    // The resumed transfer builds on these bytes and does not send them again, so the partial file
    // must be an exact prefix.
    EXPECT_TRUE(big.compare(0, part.size(), part) == 0);
    ASSERT_FALSE(cut.ends.empty());
    EXPECT_NE(cut.ends[0].find("big.bin is incomplete"), std::string::npos) << cut.ends[0];

    // The same receive directory is used, so the partial file is there to be found, and no cancel
    // function is given.
    ZmRun again = run_zmodem_peer({"sz", "-q", "-r", "big.bin"}, tx.path(), nullptr, rx.path(), &cfg);
    EXPECT_EQ(again.result, ZmResult::Ok);
    EXPECT_EQ(again.peer_exit, 0);
    EXPECT_TRUE(rx.read("big.bin") == big);
    // Only the rest crossed the line the second time.
    EXPECT_LT(again.stats.bytes[0], big.size() - part.size() + 20000);
    ASSERT_FALSE(again.ends.empty());
    EXPECT_NE(again.ends.back().find("resumed at"), std::string::npos);

    // A fresh directory keeps the finished big.bin of the earlier runs out of this check. The cut
    // comes at the same 60000 bytes, and only the missing -r differs.
    rig::TempDir rx2;
    ZmRun plain = run_zmodem_peer({"sz", "-q", "big.bin"}, tx.path(), nullptr, rx2.path(), &cfg, {}, {},
                                  [](long bytes) { return bytes >= 60000; });
    EXPECT_EQ(plain.result, ZmResult::Cancelled);
    EXPECT_EQ(rx2.read("big.bin"), "");
}
