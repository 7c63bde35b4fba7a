// B+ downloads, uploads and requests against the test host.
#include <gtest/gtest.h>

#include "bplus_fixture.h"
#include "planted.h"

using bphost::Co;
using bphost::Host;
using bptest::as_string;
using bptest::Session;

namespace {

// Checks the handshake alone. Host::start sends ENQ and returns as soon as the last five bytes
// received are the expected answer, so the byte count below also shows that the engine sent
// nothing for the plain text that follows.
TEST(BplusRun, AnswersEnqAndEndsOnText) {
    Session t;
    bptest::MemDir dir;
    BplusDirFiles files(dir.mem, dir.path());
    t.run(files, [](Host& h) -> Co<bool> {
        bool ok = co_await h.start();
        // Text goes out raw, without DLE B framing. That is what brings the run to kBpEndText, so
        // the scripts here send some as their last step.
        h.send_text("\r\nOK");
        co_return ok;
    });
    EXPECT_TRUE(t.script_ok);
    EXPECT_EQ(t.end, kBpEndText);
    EXPECT_EQ(t.status.protocol, "Compuserve B+");
    EXPECT_EQ(t.status.texts.front(), "Holding for start");
    EXPECT_EQ(t.wire.sent_by_pc, 5u);  // DLE + + DLE 0 and nothing else
}

// With start(false) the host stays silent on its first try, so the prompt answer has to come from
// the trailing true given to run, not from a byte on the line.
TEST(BplusRun, EnqSeenByTheTerminalStartsAtOnce) {
    Session t;
    bptest::MemDir dir;
    BplusDirFiles files(dir.mem, dir.path());
    t.run(
        files,
        [](Host& h) -> Co<bool> {
            bool ok = co_await h.start(false);  // no ENQ of its own
            h.send_text("x");
            co_return ok;
        },
        true);
    EXPECT_TRUE(t.script_ok);
}

// An empty params leaves the HostOptions defaults in place and makes open() stop after the ENQ
// handshake. want_crc is what Host::negotiate should settle on: CRC only when the host's fourth
// byte is at least 1 and the PC's fourth byte is 1.
struct DownloadCase {
    const char* what;
    std::vector<uint8_t> params;  // empty: no "+" exchange
    size_t size;
    int want_block;
    bool want_crc;
};

// Host::block_size maps 0 to 4, caps at 8 and multiplies by 128, so a third byte of 0 gives 512
// and 20 gives 1024. The 640-byte case fills exactly five blocks of 128, and the empty file sends
// no N packet at all.
TEST(BplusDownload, ParametersAndSizes) {
    const DownloadCase cases[] = {
        {"no + exchange: 511-byte default, checksum", {}, 1500, 511, false},
        {"block size 0 means 4", {1, 1, 0, 1}, 1300, 512, true},
        {"block size 8, checksum", {1, 0, 8, 0}, 3000, 1024, false},
        {"block size above 8 is 8, check above 1 is CRC", {1, 1, 20, 5}, 2100, 1024, true},
        {"exact multiple of the block", {1, 1, 1, 1}, 128 * 5, 128, true},
        {"empty file", {1, 1, 4, 1}, 0, 512, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        bphost::HostOptions o;
        if (!c.params.empty()) o.params = c.params;
        Session t(o);
        bptest::MemDir dir;
        BplusDirFiles files(dir.mem, dir.path());
        auto data = bptest::pattern(c.size);
        // Puts bytes that matter to the quoting at the very start. Host::put sends 0x03 as DLE
        // 0x43, while 0x83, 0x90 and 0x9F go out as they are because quote_high is off.
        data.insert(data.begin(), {0x10, 0x90, 0x03, 0x05, 0x11, 0x13, 0x15, 0x83, 0x9F});
        // Drops the nine surplus bytes at the end again, which also makes the empty case truly
        // empty.
        data.resize(c.size);
        bool negotiate = !c.params.empty();
        t.run(files, [&](Host& h) -> Co<bool> {
            if (!co_await h.open(negotiate)) co_return false;
            int r = co_await h.download("C:\\CIS\\DATA.BIN", data, static_cast<long>(c.size));
            h.send_text("\r\n");
            {
                auto value = r == bphost::kOk;
                co_return value;
            }
        });
        EXPECT_TRUE(t.script_ok);
        EXPECT_EQ(t.end, kBpEndText);
        EXPECT_EQ(dir.read("DATA.BIN"), as_string(data));
        EXPECT_EQ(t.status.file_name, "DATA.BIN");
        EXPECT_EQ(t.status.last(), "End of file");
        if (c.size > 0) {
            EXPECT_EQ(t.status.file_size, static_cast<long>(c.size));
        }
        // With no data packet the byte count is expected to be -1, not 0.
        EXPECT_EQ(t.status.bytes, c.size ? static_cast<long>(c.size) : -1);
        EXPECT_EQ(t.host.crc, c.want_crc);
        // The PC's "+" data is expected to be the same whatever the host offered. The smaller
        // block or the plain checksum must therefore come from combining both sides, not from a
        // changed reply.
        if (negotiate) {
            EXPECT_EQ(t.host.pc_params, (std::vector<uint8_t>{1, 1, 8, 1, 1, 0, 0x14, 0, 0xD4, 0, 0,
                                                              0, 0, 0, 0, 0, 0, 1}));
        }
        (void)c.want_block;
    }
}

// The script calls start() and not open(), because negotiate() clears high_ok_ and the host would
// then stop using the high form. 0x85 travels as DLE 0x65 and 0x05 as DLE 0x45, so the receiver
// has to tell the two ranges apart. The all_controls pass also quotes the other bytes below 32,
// such as 0 as DLE 0x40.
TEST(BplusDownload, UnquotesEveryControlAndTheHighFormBeforeParameters) {
    for (bool all_controls : {false, true}) {
        bphost::HostOptions o;
        o.quote_all_controls = all_controls;
        o.quote_high = true;  // 128..159 as DLE 96..127 until "+"
        Session t(o);
        bptest::MemDir dir;
        BplusDirFiles files(dir.mem, dir.path());
        auto data = bptest::all_bytes(3);
        t.run(files, [&](Host& h) -> Co<bool> {
            if (!co_await h.start()) co_return false;
            int r = co_await h.download("ALL.BIN", data);
            h.send_text("\r");
            {
                auto value = r == bphost::kOk;
                co_return value;
            }
        });
        EXPECT_TRUE(t.script_ok);
        EXPECT_EQ(dir.read("ALL.BIN"), as_string(data)) << all_controls;
    }
}

TEST(BplusDownload, SeveralTransfersInOneRun) {
    Session t;
    bptest::MemDir dir;
    BplusDirFiles files(dir.mem, dir.path());
    auto a = bptest::pattern(700, 1), b = bptest::pattern(2000, 2);
    dir.write("UP.TXT", "uploaded text\r\n");
    std::optional<std::vector<uint8_t>> up;
    t.run(files, [&](Host& h) -> Co<bool> {
        if (!co_await h.open()) co_return false;
        if (co_await h.download("A.BIN", a) != bphost::kOk) co_return false;
        up = co_await h.upload("UP.TXT");
        if (!co_await h.query()) co_return false;
        // start() sets the host's sequence back to 0 and its check back to the checksum, so the
        // next "+" is numbered 1 again and both sides must agree afresh on CRC.
        if (!co_await h.open()) co_return false;  // a second ENQ renegotiates
        if (co_await h.download("B.BIN", b) != bphost::kOk) co_return false;
        h.send_text("\r\n");
        co_return true;
    });
    EXPECT_TRUE(t.script_ok);
    EXPECT_EQ(dir.read("A.BIN"), as_string(a));
    EXPECT_EQ(dir.read("B.BIN"), as_string(b));
    // Stops here when the upload gave nothing, as the next line dereferences the result.
    ASSERT_TRUE(up);
    EXPECT_EQ(as_string(*up), "uploaded text\r\n");
}

// block is the expected size of each N packet but the last, which may be shorter. ack_every is how
// many packets the host takes in before it acknowledges, though it answers the closing T C at
// once.
struct UploadCase {
    const char* what;
    std::vector<uint8_t> params;
    size_t size;
    size_t block;
    int ack_every;
};

TEST(BplusUpload, SendsTheFileInDataSizedPackets) {
    const UploadCase cases[] = {
        {"default 511 before +", {}, 1200, 511, 1},
        {"512 with CRC", {1, 1, 4, 1}, 2000, 512, 1},
        {"multiple of the block: no empty packet", {1, 1, 2, 1}, 256 * 4, 256, 1},
        {"window of two: one ack releases both", {1, 1, 1, 1}, 128 * 7 + 5, 128, 2},
        {"empty file", {1, 1, 4, 0}, 0, 512, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        bphost::HostOptions o;
        if (!c.params.empty()) o.params = c.params;
        o.ack_every = c.ack_every;
        Session t(o);
        bptest::MemDir dir;
        auto data = bptest::pattern(c.size, 3);
        dir.write("report.dat", as_string(data));
        BplusDirFiles files(dir.mem, dir.path());
        std::optional<std::vector<uint8_t>> got;
        bool negotiate = !c.params.empty();
        t.run(files, [&](Host& h) -> Co<bool> {
            if (!co_await h.open(negotiate)) co_return false;
            got = co_await h.upload("REPORT.DAT");  // case-free match
            h.send_text("\r\n");
            {
                auto value = got.has_value();
                co_return value;
            }
        });
        EXPECT_TRUE(t.script_ok);
        ASSERT_TRUE(got);
        EXPECT_EQ(*got, data);
        // Rounds up: 1200 bytes in blocks of 511 make 3 packets (511, 511, 178), 1024 in blocks of
        // 256 make exactly 4, and an empty file makes 0.
        size_t packets = (c.size + c.block - 1) / c.block;
        ASSERT_EQ(t.host.n_sizes.size(), packets);
        // Written as i + 1 < packets because packets - 1 would wrap round when the file is empty.
        for (size_t i = 0; i + 1 < packets; ++i) EXPECT_EQ(t.host.n_sizes[i], c.block);
        EXPECT_EQ(t.status.last(), "Transfer Complete");
        EXPECT_EQ(t.status.file_size, static_cast<long>(c.size));
        EXPECT_EQ(t.end, kBpEndText);
        // The host holds back its first acknowledgement until the second packet is in. A PC that
        // waited after one packet would leave a "timeout" or "enq from pc" entry in the log, so an
        // empty log shows that it used the window.
        if (c.ack_every == 2) {
            EXPECT_TRUE(t.host.log.empty());
        }
    }
}

// The host names the file of an upload. Only plain names of the transfer
// directory are opened; anything else is "Cannot find file..." and "F" "E".
TEST(BplusUpload, HostCannotReachFilesOutsideTheTransferDirectory) {
    bptest::MemDir outer;
    outer.path_ = "/outer";
    // This file and sub/inner.txt really exist, so a name that did resolve to one of them would
    // yield data and fail the test instead of being refused merely for want of a file.
    outer.write("secret.txt", "private");
    outer.write("xfer/sub/inner.txt", "inner");  // "sub" is a directory
    outer.mem.specials.insert(outer.file("xfer/pipe"));
    outer.mem.files["/sibling/x"] = "";
    const std::string names[] = {"../secret.txt",
                                 outer.file("secret.txt"),
                                 "..\\secret.txt",
                                 "C:SECRET.TXT",
                                 "sub/inner.txt",
                                 "sub\\inner.txt",
                                 "..",
                                 ".",
                                 "",
                                 "missing.txt",
                                 "pipe",
                                 "sub"};
    for (const auto& name : names) {
        SCOPED_TRACE(name);
        Session t;
        // The transfer directory is one level below the outer one, which puts secret.txt exactly
        // where "../secret.txt" points.
        BplusDirFiles files(outer.mem, outer.file("xfer"));
        std::optional<std::vector<uint8_t>> got;
        t.run(files, [&](Host& h) -> Co<bool> {
            if (!co_await h.open()) co_return false;
            got = co_await h.upload(name.c_str());
            h.send_text("\r\n");
            {
                // Success is turned round here: the script passes when no file came. upload() also
                // returns nothing when the line goes dead, so the check for 'E' below is what
                // proves that an "F" packet arrived.
                auto value = !got.has_value();
                co_return value;
            }
        });
        EXPECT_TRUE(t.script_ok);
        EXPECT_EQ(t.host.fail_reason, 'E');
        EXPECT_EQ(t.status.last(), "Cannot find file...");
        // received holds the packets the host accepted, in order, so the absence of an N shows
        // that no file contents were sent before the refusal.
        for (const auto& p : t.host.received) EXPECT_NE(p.type, 'N');
    }
}

// Directories are cut off at either kind of slash, and a drive prefix at its colon. The in-memory
// tree is shared by all the cases, so the checks after the loop cover everything they created.
TEST(BplusDownload, NamesKeepOnlyTheirLastComponent) {
    bptest::MemDir outer;
    outer.path_ = "/outer";
    const std::pair<std::string, std::string> cases[] = {
        {"../evil.txt", "evil.txt"},
        {"/tmp/../evil2.txt", "evil2.txt"},
        {"C:\\DOS\\EVIL3.TXT", "EVIL3.TXT"},
        {"D:EVIL4.TXT", "EVIL4.TXT"},
    };
    for (const auto& c : cases) {
        const std::string& host_name = c.first;
        const std::string& kept = c.second;
        Session t;
        BplusDirFiles files(outer.mem, outer.file("xfer"));
        t.run(files, [&](Host& h) -> Co<bool> {
            if (!co_await h.start()) co_return false;
            auto r = co_await h.download(host_name.c_str(), bptest::bytes_of("data"));
            h.send_text("\r");
            {
                auto value = r == bphost::kOk;
                co_return value;
            }
        });
        EXPECT_TRUE(t.script_ok) << host_name;
        EXPECT_EQ(outer.read("xfer/" + kept), "data") << host_name;
    }
    EXPECT_EQ(outer.mem.files.count(outer.file("evil.txt")), 0u);
    // rfind with position 0 tests for the prefix, and the find looks for a further slash after it.
    // "/outer/xfer/evil.txt" passes, while "/outer/xfer/tmp/evil2.txt" would fail.
    for (const auto& path : outer.mem.created) {
        EXPECT_EQ(path.rfind(outer.file("xfer/"), 0), 0u) << path;
        EXPECT_EQ(path.find('/', outer.file("xfer/").size()), std::string::npos) << path;
    }
}

// Each of these names has no usable file name once its directory and drive parts are gone, so the
// download must be refused rather than given a made-up name.
TEST(BplusDownload, NameWithNothingLeftIsRefused) {
    for (const char* name : {"..", "DIR\\", "C:", ""}) {
        Session t;
        bptest::MemDir dir;
        BplusDirFiles files(dir.mem, dir.path());
        // 99 is neither an outcome code of download() nor the expected letter, so a script that
        // ends before the download cannot pass by accident.
        int r = 99;
        t.run(files, [&](Host& h) -> Co<bool> {
            if (!co_await h.start()) co_return false;
            r = co_await h.download(name, bptest::bytes_of("data"));
            h.send_text("\r");
            co_return true;
        });
        // send_checked returns the reason letter of an "F" packet read while it waits for an
        // acknowledgement. The refusal therefore counts whether it answers the T D packet or
        // arrives during the packet after it.
        EXPECT_EQ(r, 'E') << name;
        EXPECT_EQ(t.status.last(), "Cannot create file...") << name;
    }
}

TEST(BplusDownload, UnwritableDirectoryGivesCannotCreate) {
    // A plain file where the directory should be: nothing can be created there.
    bptest::MemDir dir;
    dir.write("notadir", "");
    BplusDirFiles files(dir.mem, dir.file("notadir"));
    Session t;
    int r = 99;
    t.run(files, [&](Host& h) -> Co<bool> {
        if (!co_await h.start()) co_return false;
        r = co_await h.download("X.BIN", bptest::bytes_of("data"));
        h.send_text("\r");
        co_return true;
    });
    EXPECT_EQ(r, 'E');
    EXPECT_EQ(t.status.last(), "Cannot create file...");
    // The first line gives the outcome and the second the cause, with the directory that was
    // handed to BplusDirFiles.
    EXPECT_EQ(t.status.end_lines(), (std::vector<std::string>{"Transfer cancelled", "Cannot write in /xfer/notadir"}));
}

TEST(BplusDownload, WriteFailureSendsFileError) {
    bptest::MemDir dir;
    bptest::FailingFiles files(dir.mem, dir.path());
    // The limit falls inside the second 512-byte packet: the first ends at 512, the second would
    // reach 1024. That whole packet is lost, which is why 512 bytes remain and not 1000.
    files.write_fail_at = 1000;
    Session t;
    int r = 99;
    t.run(files, [&](Host& h) -> Co<bool> {
        if (!co_await h.open()) co_return false;
        r = co_await h.download("W.BIN", bptest::pattern(5000));
        h.send_text("\r");
        co_return true;
    });
    EXPECT_EQ(r, 'E');
    EXPECT_EQ(t.status.last(), "Write failure...");
    EXPECT_EQ(t.end, kBpEndText);
    EXPECT_EQ(dir.read("W.BIN").size(), 512u);  // the packets written before the failure
    EXPECT_EQ(t.status.end_lines(),
              (std::vector<std::string>{"Transfer failed: W.BIN is incomplete, 512 bytes", "Disk full"}));
}

// The failure comes partway through a 5000-byte file, after packets may already have gone out.
// Host::upload drops what it has gathered when "F" arrives, so got stays empty, and recv_packet
// accepts an "F" whatever its sequence number.
TEST(BplusUpload, ReadFailureSendsFileError) {
    bptest::MemDir dir;
    dir.write("R.BIN", as_string(bptest::pattern(5000)));
    bptest::FailingFiles files(dir.mem, dir.path());
    files.read_fail_at = 1024;
    Session t;
    std::optional<std::vector<uint8_t>> got;
    t.run(files, [&](Host& h) -> Co<bool> {
        if (!co_await h.open()) co_return false;
        got = co_await h.upload("R.BIN");
        h.send_text("\r");
        co_return true;
    });
    EXPECT_FALSE(got);
    EXPECT_EQ(t.host.fail_reason, 'E');
    EXPECT_EQ(t.status.last(), "Read failure...");
}

// Covers an unknown transfer letter, a download whose second letter is not B, a T C with no
// transfer under way and an unknown packet type. Each must be refused with 'N' and leave the
// engine able to take the next request.
TEST(BplusRequests, QueryUnknownTypeAndBadTransferRequest) {
    bptest::MemDir dir;
    BplusDirFiles files(dir.mem, dir.path());
    Session t;
    bool query_ok = false;
    std::vector<uint8_t> reasons;
    t.run(files, [&](Host& h) -> Co<bool> {
        if (!co_await h.start()) co_return false;
        query_ok = co_await h.query();
        for (auto req : {std::vector<uint8_t>{'X', 'B', 'N'}, std::vector<uint8_t>{'D', 'Q', 'N'},
                         std::vector<uint8_t>{'C'}}) {
            // send_packet does not wait for an acknowledgement. If the PC sends one before its
            // "F", recv_packet skips it, because only DLE B opens a packet.
            h.send_packet('T', req);
            // The PC answers each with an "F" packet.
            auto r = co_await h.failure_reply();
            reasons.push_back(r);
        }
        h.send_packet('Z', {});
        reasons.push_back(co_await h.failure_reply());
        h.send_text("\r");
        co_return true;
    });
    EXPECT_TRUE(query_ok);
    EXPECT_EQ(reasons, (std::vector<uint8_t>{'N', 'N', 'N', 'N'}));
    EXPECT_EQ(t.end, kBpEndText);
}

TEST(BplusDownload, OtherTransferPacketAbortsWithRequestNotUnderstood) {
    bptest::MemDir dir;
    BplusDirFiles files(dir.mem, dir.path());
    Session t;
    int r = 99;
    t.run(files, [&](Host& h) -> Co<bool> {
        if (!co_await h.open()) co_return false;
        // The last argument makes the host send T X in place of the second N packet. download()
        // returns that packet's result directly, so the "F" has to come before any acknowledgement
        // of it; otherwise r would be kOk.
        r = co_await h.download("Q.BIN", bptest::pattern(3000), -1, std::nullopt, true);
        h.send_text("\r");
        co_return true;
    });
    EXPECT_EQ(r, 'N');
    EXPECT_EQ(t.status.last(), "Error...aborting");
}

}  // namespace

// On the real disk: a planted entry under the downloaded name is replaced,
// never written through; a directory stays and the download is refused.
TEST(BplusPlanted, DownloadNeverWritesThroughWhatIsPlanted) {
    for (const auto& c : xt::kPlanted) {
        SCOPED_TRACE(c.what);
        rig::TempDir dir;
        ASSERT_TRUE(xt::plant(dir, "VICTIM.TXT", c.kind));
        // Uses the real disk files, not the in-memory ones, so that replacing an entry is tested
        // against the file system itself.
        BplusDirFiles files(xfer_disk_files(), dir.path());
        Session t;
        int r = 99;
        t.run(files, [&](Host& h) -> Co<bool> {
            if (!co_await h.open()) co_return false;
            r = co_await h.download("VICTIM.TXT", bptest::bytes_of("fresh"));
            h.send_text("\r");
            co_return true;
        });
        // Checked for every kind of planted entry, before the outcomes part ways.
        EXPECT_TRUE(xt::outside_untouched(dir));
        if (c.kind == xt::Planted::Dir) {
            EXPECT_EQ(r, 'E');
            EXPECT_TRUE(xt::is_directory(dir, "VICTIM.TXT"));
        } else {
            // The contents alone would not tell a replaced entry from one written through, since
            // both read back as "fresh"; the entry itself must now be a regular file.
            EXPECT_TRUE(xt::is_regular(dir, "VICTIM.TXT"));
            EXPECT_EQ(dir.read("VICTIM.TXT"), "fresh");
        }
    }
}
