// Our Xmodem/Ymodem engine against lrzsz (sx, rx, sb, rb) over a pty.
#include <fcntl.h>
#include <sys/stat.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "xmodem_peer.h"

using namespace xi;

namespace {

// 1049576 bytes fill 8199 blocks of 128 and part of another, so the one-byte block number wraps
// many times. With 1024-byte blocks the last one holds 1000 bytes. Either way 24 bytes of padding
// bring the file to 1049600.
const size_t kBig = 1024 * 1024 + 1000;

// Xmodem keeps the sender's padding: the data, then pad bytes to a
// multiple of 128.
void expect_padded(const std::string& got, const std::string& data, char pad) {
    // This must stop the helper when the file is short: the unsigned subtractions below would wrap
    // round, and substr would throw for a start past the end.
    ASSERT_GE(got.size(), data.size());
    EXPECT_EQ(got.size() % 128, 0u);
    // The largest block is 1024 bytes, so a full block of padding would mean that one block too
    // many was sent or stored.
    EXPECT_LT(got.size() - data.size(), 1024u);
    EXPECT_TRUE(got.compare(0, data.size(), data) == 0) << "data differ";
    EXPECT_EQ(got.substr(data.size()), std::string(got.size() - data.size(), pad));
}

}  // namespace

// The receiver picks the check method in Xmodem, so the same sx command serves the first two rows
// and only the engine's mode differs. The 1K row also needs -k, because block size is the sender's
// choice.
TEST(XmodemLrzsz, ReceiveXmodemFromSx) {
    struct Case {
        const char* what;
        std::vector<std::string> sx_args;
        XmMode mode;
        const char* protocol;
    } cases[] = {
        {"checksum", {}, xm::kChecksum, "Xmodem"},
        {"crc", {}, xm::kCrc, "Xmodem CRC"},
        {"1k", {"-k"}, xm::k1K, "Xmodem 1K"},
    };
    for (const auto& c : cases) {
        rig::TempDir tx, rx;
        std::string data = pattern(kBig, 1);
        tx.write("big.bin", data);
        std::vector<std::string> argv = {"sx", "-q"};
        argv.insert(argv.end(), c.sx_args.begin(), c.sx_args.end());
        argv.push_back("big.bin");
        PeerRun r = run_with_peer(argv, tx.path(), c.mode, nullptr, rx.file("got").c_str(), "");
        EXPECT_EQ(r.engine_result, kXmOk) << c.what;
        EXPECT_EQ(r.peer_exit, 0) << c.what;
        EXPECT_EQ(r.protocol, c.protocol);
        // sx fills its last block with 0x1A, and the engine must store those bytes as they came.
        expect_padded(rx.read("got"), data, '\x1a');
    }
}

// The first row starts the engine in CRC mode yet expects plain "Xmodem": rx without -c asks for
// checksums, and the sender has to follow the receiver. In the 1K row the engine chooses the
// longer blocks.
TEST(XmodemLrzsz, SendXmodemToRx) {
    struct Case {
        const char* what;
        std::vector<std::string> rx_args;
        XmMode mode;
        const char* protocol;
    } cases[] = {
        {"checksum", {}, xm::kCrc, "Xmodem"},
        {"crc", {"-c"}, xm::kCrc, "Xmodem CRC"},
        {"1k", {"-c"}, xm::k1K, "Xmodem 1K"},
    };
    for (const auto& c : cases) {
        rig::TempDir tx, rx;
        std::string data = pattern(kBig, 2);
        tx.write("big.bin", data);
        xfer_file_entry e{"big.bin", tx.file("big.bin"), nullptr};
        std::vector<std::string> argv = {"rx", "-q"};
        argv.insert(argv.end(), c.rx_args.begin(), c.rx_args.end());
        argv.push_back("got");
        PeerRun r = run_with_peer(argv, rx.path(), c.mode, &e, nullptr, nullptr);
        EXPECT_EQ(r.engine_result, kXmOk) << c.what;
        EXPECT_EQ(r.peer_exit, 0) << c.what;
        EXPECT_EQ(r.protocol, c.protocol);
        // Here the padding is the engine's own, and it is zero bytes, unlike the 0x1A that sx
        // sends.
        expect_padded(rx.read("got"), data, '\0');
    }
}

TEST(YmodemLrzsz, ReceiveBatchFromSb) {
    rig::TempDir tx, rx;
    const std::string empty, exact = pattern(4096, 3), big = pattern(kBig, 4);
    tx.write("empty.txt", empty);
    tx.write("exact.bin", exact);
    tx.write("Big.Bin", big);
    // sb sends the modification time in the header; the received file gets it.
    const time_t stamp = 1500000000;
    // utimensat takes the access time first and the modification time second. Nanoseconds are
    // zero, so the comparison in whole seconds further down is exact.
    const timespec times[2] = {{stamp, 0}, {stamp, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, tx.file("Big.Bin").c_str(), times, 0), 0);
    PeerRun r = run_with_peer({"sb", "-q", "empty.txt", "exact.bin", "Big.Bin"}, tx.path(),
                              xm::kYmodem, nullptr, nullptr, rx.path().c_str());
    EXPECT_EQ(r.engine_result, kXmOk);
    EXPECT_EQ(r.peer_exit, 0);
    EXPECT_EQ(r.protocol, "Ymodem");
    ASSERT_TRUE(file_exists(rx.file("empty.txt")));  // names keep their case
    EXPECT_EQ(rx.read("empty.txt"), empty);
    EXPECT_TRUE(rx.read("exact.bin") == exact);
    EXPECT_TRUE(rx.read("Big.Bin") == big);
    struct stat st {};
    ASSERT_EQ(stat(rx.file("Big.Bin").c_str(), &st), 0);
    EXPECT_EQ(st.st_mtime, stamp);
}

// The receive directory holds VICTIM.TXT as a link to a file elsewhere;
// sb sends victim.txt. The link is replaced by the received file and the
// file it pointed to keeps its contents.
TEST(YmodemLrzsz, NameThatCollidesWithAPlantedLinkReplacesTheLink) {
    rig::TempDir tx, rx, elsewhere;
    const std::string data = pattern(5000, 7);
    tx.write("victim.txt", data);
    elsewhere.write("precious", "keep");
    // The link has to be in place before the transfer. An engine that opened the name and wrote
    // through it would overwrite "precious" in the other directory.
    ASSERT_EQ(symlink(elsewhere.file("precious").c_str(), rx.file("victim.txt").c_str()), 0);
    PeerRun r = run_with_peer({"sb", "-q", "victim.txt"}, tx.path(), xm::kYmodem, nullptr, nullptr, rx.path().c_str());
    EXPECT_EQ(r.engine_result, kXmOk);
    EXPECT_EQ(r.peer_exit, 0);
    EXPECT_EQ(elsewhere.read("precious"), "keep");
    char target[16];
    // readlink fails on anything that is not a link, and also on a missing name, so the data
    // comparison that follows is needed to show that a file took its place. The target buffer is
    // never read.
    EXPECT_LT(readlink(rx.file("victim.txt").c_str(), target, sizeof target), 0);  // no longer a link
    EXPECT_TRUE(rx.read("victim.txt") == data);
}

TEST(YmodemLrzsz, SendBatchToRb) {
    rig::TempDir tx, rx;
    const std::string empty, exact = pattern(4096, 5), big = pattern(kBig, 6);
    // The names on disk differ from those in the list entries, so finding EMPTY.TXT, EXACT.BIN and
    // BIG.BIN afterwards shows that the header uses the entry's name and not the path.
    tx.write("e", empty);
    tx.write("x", exact);
    tx.write("b", big);
    // The header carries each file's time and mode: rb stamps and sets them
    // (it used to stamp 2446 from a missing time).
    const time_t stamp = 1700000000;
    const timespec times[2] = {{stamp, 0}, {stamp, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, tx.file("x").c_str(), times, 0), 0);
    // 0640 can be told from a default: under the common umask of 022 a new file would get 0644,
    // while 0640 passes through that umask unchanged.
    ASSERT_EQ(chmod(tx.file("x").c_str(), 0640), 0);
    xfer_file_entry e3{"BIG.BIN", tx.file("b"), nullptr};
    xfer_file_entry e2{"EXACT.BIN", tx.file("x"), &e3};
    xfer_file_entry e1{"EMPTY.TXT", tx.file("e"), &e2};
    PeerRun r = run_with_peer({"rb", "-q", "-u"}, rx.path(), xm::kYmodem, &e1, nullptr, nullptr);
    EXPECT_EQ(r.engine_result, kXmOk);
    EXPECT_EQ(r.peer_exit, 0);
    ASSERT_TRUE(file_exists(rx.file("EMPTY.TXT")));
    EXPECT_EQ(rx.read("EMPTY.TXT"), empty);
    EXPECT_TRUE(rx.read("EXACT.BIN") == exact);
    EXPECT_TRUE(rx.read("BIG.BIN") == big);
    struct stat st {};
    ASSERT_EQ(stat(rx.file("EXACT.BIN").c_str(), &st), 0);
    EXPECT_EQ(st.st_mtime, stamp);
    // The mask removes the file type bits, which st_mode holds along with the permissions.
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}
