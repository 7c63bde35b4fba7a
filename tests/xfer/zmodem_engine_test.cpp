// The Zmodem engine against scripted peers on the virtual clock: batches
// both ways, each recovery path, names and existing files, cancels.
#include <gtest/gtest.h>

#include "rig/pattern.h"
#include "xfer/zmodem.h"
#include "zmodem_peer.h"

using namespace zt;

namespace {

// Drives the receive and send engine through whole transfers against a scripted peer, with files
// held in memory. A test builds a Rig, attaches a peer to its line, sets the faults and then makes
// one engine call that runs to its end. The peer decodes what the engine writes inside the line's
// write hook and answers by delivering bytes, so both sides run within that call. A FakeSender
// must be started first, because it opens the conversation, while a FakeReceiver just answers
// ZRQINIT. The checks then compare the stored files, the status and what the peer heard.
const std::string kDir = "/dl";

// 7 has no factor in common with 256, so each run of 256 bytes holds every byte value once. The
// bytes that need escaping are therefore included: index 40 gives 280 % 256 = 24, which is ZDLE.
std::string all_bytes(size_t n) {
    std::string s;
    for (size_t i = 0; i < n; ++i) s.push_back(static_cast<char>(i * 7 % 256));
    return s;
}

// env refers to the three members above it, so it stays last. Declare a peer after its Rig: its
// destructor clears the hook on this line and so has to run before the line goes.
struct Rig {
    rig::ScriptLine line;
    Status status;
    xt::MemFiles files;
    ZmEnv env{line, status, files};
    std::string file(const std::string& name) {
        auto it = files.files.find(kDir + "/" + name);
        return it == files.files.end() ? "<none>" : it->second;
    }
    bool has(const std::string& name) { return files.files.count(kDir + "/" + name) > 0; }
};

}  // namespace

// A long batch of empty files is not a flood of headers.
TEST(ZmodemReceive, ManyEmptyFilesArrive) {
    Rig r;
    FakeSender peer(r.line);
    // An empty file still takes three headers, ZFILE, ZDATA and ZEOF, so 150 of them come to 450,
    // all of which have to pass the engine's limit on headers.
    for (int i = 0; i < 150; ++i) peer.files.push_back(FakeSender::file("e" + std::to_string(i), ""));
    peer.start();
    EXPECT_EQ(zm_receive_with(r.env, kDir), ZmResult::Ok) << r.status.end.text;
    EXPECT_TRUE(r.has("e149"));
}

TEST(ZmodemReceive, ABatchArrivesWholeAndWhatFollowsGoesBack) {
    // The sender takes its CRC size from the CANFC32 bit in the engine's ZRINIT, so the second
    // pass brings the same batch in with 16-bit CRCs.
    for (bool crc32 : {true, false}) {
        Rig r;
        FakeSender peer(r.line);
        // In subpackets of 1024, 5000 bytes make four full ones and a tail of 904, and 70000 make
        // 68 and a tail of 368.
        const std::string text = all_bytes(5000), big = rig::pattern(70000, 3);
        peer.files = {FakeSender::file("empty", ""), FakeSender::file("text.txt", text),
                      FakeSender::file("big.bin", big, "70000 14000000000 100644 0 1 70000")};
        // This goes out in the same delivery as "OO", so the engine has to stop right after the
        // second O and hand the rest back.
        peer.after_oo = "$ ";
        peer.start();
        ZmReceiveOptions o;
        o.offer_crc32 = crc32;
        EXPECT_EQ(zm_receive_with(r.env, kDir, o), ZmResult::Ok);
        EXPECT_EQ(r.file("empty"), "");
        EXPECT_TRUE(r.file("text.txt") == text);
        EXPECT_TRUE(r.file("big.bin") == big);
        EXPECT_EQ(r.status.protocol, "Zmodem");
        // A batch with nothing to remark on records no end, unlike one that is Ok but had to
        // resume, skip or rename a file.
        EXPECT_EQ(r.status.ends, 0);
        EXPECT_EQ(r.line.handed_back, "$ ");
        EXPECT_EQ(peer.count(ZFIN), 1);
        EXPECT_EQ(peer.bad, 0);
        EXPECT_EQ(r.files.times.count(kDir + "/big.bin"), 1u);  // the date ZFILE gave
    }
}

// A damaged subpacket or ZDATA header: ZRPOS at the last good offset, and
// the rest comes again from there.
TEST(ZmodemReceive, DamageAsksForTheLastGoodOffset) {
    // damage_at counts subpackets from 0 over the whole transfer, so 3 hits the one that starts at
    // 3 * 1024 = 3072. The first 0 in each rpos list is the normal answer to ZFILE, and the second
    // entry is the recovery.
    struct Case {
        const char* what;
        int damage_at;
        bool damage_header;
        std::vector<uint32_t> rpos;
    } cases[] = {
        {"first subpacket", 0, false, {0, 0}},
        {"fourth subpacket", 3, false, {0, 3072}},
        {"ZDATA header", -1, true, {0, 0}},
    };
    for (const Case& c : cases) {
        Rig r;
        FakeSender peer(r.line);
        const std::string data = rig::pattern(8000, 5);
        peer.files = {FakeSender::file("f", data)};
        peer.damage_at = c.damage_at;
        peer.damage_header = c.damage_header;
        peer.start();
        EXPECT_EQ(zm_receive_with(r.env, kDir), ZmResult::Ok) << c.what;
        EXPECT_TRUE(r.file("f") == data) << c.what;
        // The sender delivers the rest of the file and its ZEOF in one burst, so they still arrive
        // after the damage. An exact match shows that these leftovers draw no further ZRPOS.
        EXPECT_EQ(peer.rpos, c.rpos) << c.what;
    }
}

TEST(ZmodemReceive, NamesKeepTheirLastPartUnderTheOneRule) {
    struct Case {
        std::string sent, stored;  // stored "": skipped
    } cases[] = {
        {"../../etc/passwd", "passwd"},
        {"C:\\DOS\\GAME.EXE", "GAME.EXE"},
        {"-rf", "_rf"},
        {".profile", "_profile"},
        {"bell\x07name", "bell_name"},
        {"", ""},
        {"..", ""},
        {"dir/", ""},
        {std::string(300, 'n'), std::string(255, 'n')},
    };
    for (const Case& c : cases) {
        Rig r;
        FakeSender peer(r.line);
        // The second file shows that the batch carries on after a name that was refused or
        // changed.
        peer.files = {FakeSender::file(c.sent, "data"), FakeSender::file("next", "more")};
        peer.start();
        EXPECT_EQ(zm_receive_with(r.env, kDir), ZmResult::Ok) << c.sent;
        if (c.stored.empty()) {
            EXPECT_EQ(peer.count(ZSKIP), 1) << c.sent;
        } else {
            EXPECT_EQ(r.file(c.stored), "data") << c.sent;
        }
        EXPECT_EQ(r.file("next"), "more");
        // rfind with a start of 0 can match only at the front, so 0 means that the path begins
        // with the target directory.
        for (auto& [path, body] : r.files.files) EXPECT_EQ(path.rfind(kDir + "/", 0), 0u) << path;
    }
}

// A file already here is never replaced: a shorter one resumes when the
// sender offers crash recovery, else the new one takes a numbered name.
TEST(ZmodemReceive, ExistingFilesResumeOrTakeANumberedName) {
    const std::string data = rig::pattern(6000, 9);
    // An empty rpos list means that no data was asked for. The resumed file needs a single ZRPOS
    // at 2500, and a renamed one starts from 0.
    struct Case {
        const char* what;
        uint8_t f0;
        std::string existing;
        std::string stored;   // where the new data lands
        std::string expect;   // what it then holds
        std::vector<uint32_t> rpos;
        const char* note;
    } cases[] = {
        {"resume", ZCRESUM, data.substr(0, 2500), "f", data, {2500}, "f resumed at 2500 bytes"},
        {"same size resumed is skipped", ZCRESUM, data, "f", data, {}, "f was here whole: skipped"},
        {"no crash recovery offered", ZCBIN, data.substr(0, 2500), "f.1", data, {0}, "f exists: saved as f.1"},
        {"longer one here", ZCRESUM, data + "x", "f.1", data, {0}, "f exists: saved as f.1"},
    };
    for (const Case& c : cases) {
        Rig r;
        r.files.files[kDir + "/f"] = c.existing;
        FakeSender peer(r.line);
        peer.files = {FakeSender::file("f", data)};
        peer.zfile_f0 = c.f0;
        peer.start();
        EXPECT_EQ(zm_receive_with(r.env, kDir), ZmResult::Ok) << c.what;
        EXPECT_TRUE(r.file(c.stored) == c.expect) << c.what;
        // When the new data goes to f.1, the file that was there must keep its old content to the
        // byte.
        if (c.stored != "f") {
            EXPECT_TRUE(r.file("f") == c.existing) << c.what;
        }
        EXPECT_EQ(peer.rpos, c.rpos) << c.what;
        // This stops the test before notes[0] is read from an empty list.
        ASSERT_EQ(r.status.end.notes.size(), 1u) << c.what;
        EXPECT_EQ(r.status.end.notes[0], c.note) << c.what;
    }
}

// A sender that cancels mid-file: the partial file goes, unless crash
// recovery could resume it.
TEST(ZmodemReceive, ACancelledFileGoesUnlessItCanResume) {
    for (uint8_t f0 : {ZCBIN, ZCRESUM}) {
        Rig r;
        FakeSender peer(r.line);
        peer.files = {FakeSender::file("part", rig::pattern(10000, 2))};
        peer.zfile_f0 = f0;
        // The sender tests this before each subpacket, so four of 1024 bytes go out and the five
        // CANs follow without a ZEOF.
        peer.cancel_after = 4096;
        peer.start();
        EXPECT_EQ(zm_receive_with(r.env, kDir), ZmResult::RemoteCancelled);
        if (f0 == ZCRESUM) {
            EXPECT_EQ(r.file("part").size(), 4096u);
            EXPECT_EQ(r.status.end.kept_name, "part");
            EXPECT_EQ(r.status.end.kept_bytes, 4096);
        } else {
            EXPECT_FALSE(r.has("part"));
        }
        EXPECT_FALSE(peer.cancelled);  // no cancel sent back to a sender that cancelled
    }
}

TEST(ZmodemReceive, UserCancelSendsTheCancelAndRemovesThePartialFile) {
    Rig r;
    FakeSender peer(r.line);
    peer.files = {FakeSender::file("f", rig::pattern(50000, 2))};
    peer.start();
    // The engine polls this through cancel_requested, and bytes is the last count it showed. 2048
    // of 50000 puts the cancel well inside the file.
    r.status.cancel_when = [&] { return r.status.bytes >= 2048; };
    EXPECT_EQ(zm_receive_with(r.env, kDir), ZmResult::Cancelled);
    EXPECT_TRUE(peer.cancelled);
    // The peer offers the file with its default ZCBIN, so there is no crash recovery to keep the
    // partial file for.
    EXPECT_FALSE(r.has("f"));
}

// A peer that floods headers, or noise without end, or silence: the
// receive ends by itself.
TEST(ZmodemReceive, FloodsNoiseAndSilenceEnd) {
    {
        Rig r;
        std::string flood;
        // No peer is attached, so these headers never lead to a file.
        for (int i = 0; i < 1000; ++i) put_hex_header(flood, Header::at(ZRQINIT, 0));
        r.line.deliver(flood);
        EXPECT_EQ(zm_receive_with(r.env, kDir), ZmResult::Failed);
        EXPECT_EQ(r.status.end.text, "Too many headers");
    }
    {
        Rig r;
        r.line.deliver(rig::pattern(1100000, 4));
        EXPECT_EQ(zm_receive_with(r.env, kDir), ZmResult::Failed);
    }
    {
        Rig r;
        EXPECT_EQ(zm_receive_with(r.env, kDir), ZmResult::Failed);
        EXPECT_EQ(r.status.end.reason, XferReason::NoAnswer);
    }
}

TEST(ZmodemSend, ABatchGoesWhole) {
    // The second set leaves out CANFC32, so the receiver offers only 16-bit CRCs.
    for (uint8_t caps : {uint8_t(CANFDX | CANOVIO | CANFC32), uint8_t(CANFDX | CANOVIO)}) {
        Rig r;
        r.files.files["/up/a"] = all_bytes(3000);
        r.files.files["/up/e"] = "";
        r.files.files["/up/b"] = rig::pattern(100000, 6);
        FakeReceiver peer(r.line);
        peer.caps = caps;
        // Each entry points to the next, so the list is built from its tail, and the files go out
        // as A.TXT, E, B.BIN.
        xfer_file_entry e3{"B.BIN", "/up/b", nullptr}, e2{"E", "/up/e", &e3}, e1{"A.TXT", "/up/a", &e2};
        EXPECT_EQ(zm_send_with(r.env, &e1), ZmResult::Ok);
        EXPECT_TRUE(peer.got["A.TXT"] == r.files.files["/up/a"]);
        EXPECT_EQ(peer.got["E"], "");
        EXPECT_TRUE(peer.got["B.BIN"] == r.files.files["/up/b"]);
        EXPECT_EQ(peer.bad, 0);
        ASSERT_EQ(peer.offers.size(), 3u);
        // The explicit length keeps the NUL that ends the name. The size in decimal comes straight
        // after it.
        EXPECT_EQ(peer.offers[0].substr(0, 6), std::string("A.TXT\0", 6));
        EXPECT_EQ(peer.offers[0].substr(6, 5), "3000 ");
        EXPECT_EQ(r.line.sent.substr(0, 3), "rz\r");
        EXPECT_EQ(r.line.sent.substr(r.line.sent.size() - 2), "OO");
    }
}

// A ZRPOS mid-file: the sender goes back there, with shorter subpackets
// for a while, then longer ones again.
TEST(ZmodemSend, BacksUpOnZrposWithShorterSubpackets) {
    Rig r;
    const std::string data = rig::pattern(60000, 8);
    r.files.files["/up/f"] = data;
    FakeReceiver peer(r.line);
    // The peer counts only subpackets it is taking. Numbers 0 to 4 bring it to 5120, number 5 is
    // refused, and number 6 is the first one after the back-up, so both ZRPOS ask for 5120.
    peer.damaged = {5, 6};
    xfer_file_entry e{"f", "/up/f", nullptr};
    EXPECT_EQ(zm_send_with(r.env, &e), ZmResult::Ok) << r.status.end.text << int(r.status.end.reason) << " " << r.line.now_ms() << " " << r.line.sent.size();
    EXPECT_TRUE(peer.got["f"] == data);
    ASSERT_GE(peer.zdata_at.size(), 3u);
    EXPECT_EQ(peer.zdata_at[1], 5u * 1024);
    // The subpackets after the second back-up are 256 bytes, and grow back to 1024.
    size_t shortest = 1024, last = 0;
    for (const Heard& h : peer.heard)
        for (auto& [d, end] : h.subpackets)
            if (h.header.type == ZDATA && !d.empty()) {
                shortest = std::min(shortest, d.size());
                last = d.size();
            }
    EXPECT_EQ(shortest, 256u);
    // 60000 % 1024 is 608, the tail that remains when full subpackets have run up to the last 1024
    // boundary.
    EXPECT_EQ(last == 1024u || last == data.size() % 1024, true);
}

TEST(ZmodemSend, AZrposPastTheEndIsRefused) {
    Rig r;
    r.files.files["/up/f"] = rig::pattern(5000, 8);
    FakeReceiver peer(r.line);
    // The peer asks for this position once. If the file is offered again, it asks for 0.
    peer.bad_first_rpos = 999999;
    xfer_file_entry e{"f", "/up/f", nullptr};
    EXPECT_EQ(zm_send_with(r.env, &e), ZmResult::Ok);
    // 5000 itself is allowed, since a ZDATA at the very end of the file is still within it.
    for (uint32_t at : peer.zdata_at) EXPECT_LE(at, 5000u);
    EXPECT_TRUE(peer.got["f"] == r.files.files["/up/f"]);
}

// A receiver with a buffer gets ZCRCW at each buffer's end; one that
// cannot overlap its writes gets ZCRCQ within a window; ZSKIP moves on.
TEST(ZmodemSend, FollowsTheReceiversWindowAndSkips) {
    struct Case {
        const char* what;
        uint8_t caps;
        uint16_t buffer;
        End expected;
    } cases[] = {
        {"buffer of 4096", CANFDX | CANOVIO | CANFC32, 4096, ZCRCW},
        {"no overlap", CANFDX | CANFC32, 0, ZCRCQ},
    };
    for (const Case& c : cases) {
        Rig r;
        r.files.files["/up/f"] = rig::pattern(40000, 8);
        r.files.files["/up/s"] = "skipped";
        FakeReceiver peer(r.line);
        peer.caps = c.caps;
        peer.buffer = c.buffer;
        peer.skip = {"s"};
        xfer_file_entry e2{"f", "/up/f", nullptr}, e1{"s", "/up/s", &e2};
        EXPECT_EQ(zm_send_with(r.env, &e1), ZmResult::Ok) << c.what << r.status.end.text;
        EXPECT_TRUE(peer.got["f"] == r.files.files["/up/f"]) << c.what;
        // The peer answers ZSKIP before it makes an entry for the name, so an entry would mean
        // that the file was taken.
        EXPECT_EQ(peer.got.count("s"), 0u);
        // since counts the data bytes after the last expected end, and most keeps its peak. The
        // peak is taken before the reset, so the closing subpacket counts too: four of 1024 reach
        // 4096, just within the buffer.
        long since = 0, most = 0;
        int ends = 0;
        for (const Heard& h : peer.heard)
            for (auto& [d, end] : h.subpackets) {
                if (h.header.type != ZDATA) continue;
                since += static_cast<long>(d.size());
                most = std::max(most, since);
                if (end == c.expected) ++ends, since = 0;
            }
        EXPECT_GT(ends, 3) << c.what;
        if (c.buffer) {
            EXPECT_LE(most, c.buffer) << c.what;
        }
    }
}

TEST(ZmodemSend, SilenceAndCancelEnd) {
    {
        Rig r;
        r.files.files["/up/f"] = "x";
        xfer_file_entry e{"f", "/up/f", nullptr};
        EXPECT_EQ(zm_send_with(r.env, &e), ZmResult::Failed);
        EXPECT_EQ(r.status.end.reason, XferReason::NoAnswer);
    }
    {
        Rig r;
        r.files.files["/up/f"] = rig::pattern(50000, 1);
        FakeReceiver peer(r.line);
        xfer_file_entry e{"f", "/up/f", nullptr};
        // 8000 of 50000 bytes lands the cancel mid-file, and the peer sets cancelled once it has
        // decoded five CANs.
        r.status.cancel_when = [&] { return r.status.bytes > 8000; };
        EXPECT_EQ(zm_send_with(r.env, &e), ZmResult::Cancelled);
        EXPECT_TRUE(peer.cancelled);
    }
}
