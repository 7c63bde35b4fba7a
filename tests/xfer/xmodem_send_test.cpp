/*
 * Plays a scripted receiver against xm_send_with and compares the blocks sent byte for byte with
 * ones built separately. In a script step the first string is what the sender must send and the
 * second is the receiver's reply; an empty first string lets the receiver speak first, as it must,
 * since its start request selects CRC, checksum or streaming. Files are put in the memory store
 * and linked into a list of entries before the line is started. Afterwards the tests read the
 * result, the bytes on the line and the status texts, and timing is taken from the virtual clock.
 */
#include <gtest/gtest.h>

#include "xfer/xmodem.h"
#include "xfer/xmodem_link.h"
#include "xmodem_rig.h"

using namespace xt;
using xm::ACK;
using xm::CAN;
using xm::EOT;
using xm::NAK;

namespace {

struct Send : ::testing::Test {
    ScriptLine line;
    // The status refers to the line and env is built from the members above it, so they have to be
    // declared in this order.
    FakeStatus status{line};
    MemFiles files;
    XmEnv env{line, status, files, false};
    XmMode mode;
    // Holds the list nodes for run, which therefore takes from one to three files; a longer list
    // would write past the array.
    xfer_file_entry entries[3];

    // Sends the given files (name = path) in the given mode.
    XmResult run(XmMode m, std::vector<std::pair<std::string, std::string>> list) {
        // Stores each file and links its entry to the next one; the last next is null, which ends
        // the batch.
        for (size_t i = 0; i < list.size(); ++i) {
            files.files[list[i].first] = list[i].second;
            entries[i].name = entries[i].path = list[i].first;
            entries[i].next = i + 1 < list.size() ? &entries[i + 1] : nullptr;
        }
        mode = m;
        line.start();
        XmResult r = xm_send_with(env, mode, &entries[0]);
        EXPECT_EQ(line.mismatch, "") << "sent " << line.sent.size() << " bytes";
        return r;
    }
};

}  // namespace

TEST_F(Send, BlockSizesAtTheEndOfAFile) {
    // A 1K block is used while more than 896 bytes, seven short blocks, remain. So 900 bytes go as
    // one padded 1K block but 896 as seven short ones, and 2100 as two of 1K and then 52 bytes in
    // a short one. An empty file sends no block, just the EOT.
    struct Case {
        int size;
        std::vector<int> blocks;  // data length of each block
    } cases[] = {{256, {128, 128}}, {1000, {1024}}, {900, {1024}},
                 {896, {128, 128, 128, 128, 128, 128, 128}}, {2100, {1024, 1024, 128}},
                 {0, {}}};
    for (const auto& c : cases) {
        ScriptLine l;
        FakeStatus s{l};
        MemFiles fs;
        XmEnv e{l, s, fs, false};
        XmMode m = xm::k1K;
        std::string data = bytes_of(c.size, c.size);
        fs.files["f"] = data;
        l.script = {{"", "C"}};
        size_t off = 0;
        int n = 1;
        for (int len : c.blocks) {
            // substr stops at the end of the data, so the last part may be shorter than its block
            // and blk pads it. The offset moves by the real size for the same reason.
            std::string part = data.substr(off, static_cast<size_t>(len));
            off += part.size();
            l.script.push_back({blk(n++, part, len), ch(ACK)});
        }
        l.script.push_back({ch(EOT), ch(ACK)});
        xfer_file_entry ent{"f", "f", nullptr};
        l.start();
        EXPECT_EQ(xm_send_with(e, m, &ent), kXmOk) << c.size;
        EXPECT_EQ(l.step, l.script.size()) << c.size;
        EXPECT_EQ(l.mismatch, "") << c.size;
        // The size shown is rounded up to whole 128-byte blocks: 1000 gives 1127 / 128 = 8 blocks,
        // or 1024, and 2100 gives 17 blocks, or 2176.
        EXPECT_EQ(s.file_size, (c.size + 127) / 128 * 128);
    }
}

TEST_F(Send, ReceiverChoosesChecksumOrCrc) {
    const std::string d = bytes_of(200);
    // The mode asks for 1K blocks with CRC, but the receiver's NAK decides: both blocks must carry
    // a checksum, and the protocol shown changes to match.
    line.script = {{"", ch(NAK)},
                   {blk(1, d.substr(0, 128), 128, false), ch(ACK)},
                   {blk(2, d.substr(128), 128, false), ch(ACK)},
                   {ch(EOT), ch(ACK)}};
    EXPECT_EQ(run(xm::k1K, {{"f", d}}), kXmOk);
    EXPECT_EQ(status.protocol, "Xmodem");
    // The count includes padding, two blocks of 128 for 200 bytes of data.
    EXPECT_EQ(status.bytes, 256);
}

// While the send holds for the receiver's start, the window names the
// protocol the user chose.
TEST_F(Send, ProtocolShowsBeforeTheReceiverStarts) {
    struct Case {
        XmMode mode;
        const char* shown;
    } cases[] = {{xm::kCrc, "Xmodem"}, {xm::k1K, "Xmodem 1K"}, {xm::kYmodem, "Ymodem"}};
    for (const auto& c : cases) {
        ScriptLine l;  // a receiver that never asks
        FakeStatus s{l};
        MemFiles fs;
        XmEnv e{l, s, fs, false};
        XmMode m = c.mode;
        fs.files["f"] = bytes_of(100);
        xfer_file_entry ent{"f", "f", nullptr};
        l.start();
        // The send fails after its start waits, so the protocol still shown is the one set before
        // any request could change it.
        EXPECT_EQ(xm_send_with(e, m, &ent), kXmFailed) << c.shown;
        EXPECT_TRUE(s.saw("Holding for start")) << c.shown;
        EXPECT_EQ(s.protocol, c.shown);
    }
}

TEST_F(Send, YmodemBatchWithHeadersAndZeroHeader) {
    const std::string a = bytes_of(1000, 1), b = "";
    // The C after a header's ACK starts the data, and the C after an EOT's ACK asks for the next
    // header. The empty file goes from its header straight to EOT, and the zero header closes the
    // batch with a plain ACK.
    line.script = {{"", "C"},
                   {hdr("A.BIN", 1000), ch(ACK) + "C"},
                   {blk(1, a, 1024), ch(ACK)},
                   {ch(EOT), ch(ACK) + "C"},
                   {hdr("EMPTY", 0), ch(ACK) + "C"},
                   {ch(EOT), ch(ACK) + "C"},
                   {zero_hdr(), ch(ACK)}};
    EXPECT_EQ(run(xm::kYmodem, {{"A.BIN", a}, {"EMPTY", b}}), kXmOk);
    EXPECT_EQ(line.step, line.script.size());
    EXPECT_EQ(status.protocol, "Ymodem");
    EXPECT_TRUE(status.saw("Sending zero header"));
    EXPECT_TRUE(status.saw("Sending file header"));
}

// Every file acknowledged, then a receiver that has gone: the batch is
// complete after one short wait (or once the line has closed), with the
// zero header sent at most once.
TEST_F(Send, YmodemBatchEndsCompleteWhenTheReceiverHasGone) {
    const std::string a = bytes_of(1000, 2);
    struct Case {
        const char* name;
        std::string after_eot;   // what follows the last EOT's ACK
        std::string after_zero;  // the answer to the zero header
        int zero_headers;
        bool chatter = false;    // the host prints a line every half second
        bool closes = false;     // then the line closes (rb on a local program's line ends)
    } cases[] = {
        {"no request for the zero header", "", "", 0},
        {"shell prompt instead of a request", "\r\n$ ", "", 0},
        {"a host that keeps printing", "\r\n$ ", "", 0, true},
        {"zero header never answered", "C", "", 1},
        {"zero header answered", "C", ch(ACK), 1},
        {"the line closes after the last answer", "", "", 0, false, true},
        {"the line closes after the zero header", "C", "", 1, false, true},
    };
    for (const auto& c : cases) {
        ScriptLine l;
        FakeStatus s{l};
        MemFiles fs;
        XmEnv e{l, s, fs, false};
        XmMode m = xm::kYmodem;
        fs.files["A"] = a;
        l.script = {{"", "C"}, {hdr("A", 1000), ch(ACK) + "C"}, {blk(1, a, 1024), ch(ACK)},
                    {ch(EOT), ch(ACK) + c.after_eot}};
        // The zero header is expected only in the cases where a C asked for it; sending it unasked
        // would break the script.
        if (c.zero_headers) l.script.push_back({zero_hdr(), c.after_zero});
        l.close_at_end = c.closes;
        if (c.chatter)
            l.on_write = [&l](const std::string& sent) {
                // The printing starts at the EOT, the last point at which the sender is sure to be
                // heard, and goes on every 500 ms for 20 virtual minutes. A wait that began again
                // at each received byte would last as long.
                if (sent != ch(EOT)) return;
                for (uint64_t t = 500; t <= 1200000; t += 500) l.deliver_at(l.now_ms() + t, "tick\r\n");
            };
        xfer_file_entry ent{"A", "A", nullptr};
        l.start();
        EXPECT_EQ(xm_send_with(e, m, &ent), kXmOk) << c.name;
        EXPECT_EQ(l.mismatch, "") << c.name;
        EXPECT_EQ(l.step, l.script.size()) << c.name;
        size_t zeros = 0;
        // Moving on by one position after each hit ends the search once no further zero header is
        // found, and counts repeats as well.
        for (size_t at = 0; (at = l.sent.find(zero_hdr(), at)) != std::string::npos; ++at) ++zeros;
        EXPECT_EQ(zeros, static_cast<size_t>(c.zero_headers)) << c.name;
        // The files are already acknowledged, so a receiver that has gone must not turn the batch
        // into a cancelled one.
        EXPECT_EQ(l.sent.find(kCancel), std::string::npos) << c.name;
        if (c.chatter) {  // the batch ended while the host was still printing
            // Waits one more second, in which two more lines fall due. Bytes to read then prove
            // that the sender stopped before the host did.
            l.wait(l.now_ms() + 1000);
            EXPECT_GT(l.rx_count(), 0) << c.name;
        }
    }
}

TEST_F(Send, NakStartMakesYmodemUseChecksumAnd128ByteBlocks) {
    const std::string a = bytes_of(1000, 1);
    // The NAK comes before the header, so even the header carries a checksum.
    line.script = {{"", ch(NAK)}, {hdr("A", 1000, false), ch(ACK) + ch(NAK)}};
    for (int i = 0; i < 7; ++i)
        line.script.push_back(
            {blk(i + 1, a.substr(static_cast<size_t>(i) * 128, 128), 128, false), ch(ACK)});
    // Seven blocks cover 896 bytes and the eighth holds the remaining 104, padded. With a C start
    // the same 1000 bytes would have gone as a single 1K block.
    line.script.push_back({blk(8, a.substr(896), 128, false), ch(ACK)});
    line.script.push_back({ch(EOT), ch(ACK) + ch(NAK)});
    line.script.push_back({zero_hdr(false), ch(ACK)});
    EXPECT_EQ(run(xm::kYmodem, {{"A", a}}), kXmOk);
    EXPECT_EQ(line.step, line.script.size());
}

TEST_F(Send, ModeChangeAfterTheHeaderRebuildsTheFirstBlock) {
    const std::string a = bytes_of(1000, 1);
    // The header goes out with a CRC, but the NAK behind its ACK asks for the data with checksums.
    // Block 1 must then be 128 bytes with a checksum, not the 1K block the first request called
    // for.
    line.script = {{"", "C"}, {hdr("A", 1000), ch(ACK) + ch(NAK)}};
    for (int i = 0; i < 8; ++i)
        line.script.push_back(
            {blk(i + 1, a.substr(static_cast<size_t>(i) * 128, 128), 128, false), ch(ACK)});
    // The C after the EOT switches back, so the zero header has a CRC again: the latest start
    // request decides, not the one that opened the batch.
    line.script.push_back({ch(EOT), ch(ACK) + "C"});
    line.script.push_back({zero_hdr(), ch(ACK)});
    EXPECT_EQ(run(xm::kYmodem, {{"A", a}}), kXmOk);
    EXPECT_EQ(line.step, line.script.size());
}

TEST_F(Send, GStartStreamsAndSendsAHeaderEvenForXmodem) {
    const std::string a = bytes_of(300, 1);
    // A G turns the chosen Xmodem into a Ymodem-G batch, so a header goes first. The three blocks,
    // of 128, 128 and 44 data bytes, and the EOT form one step because no answer may be waited for
    // between them.
    line.script = {{"", "G"},
                   {hdr("f", 300) , "G"},
                   {blk(1, a.substr(0, 128)) + blk(2, a.substr(128, 128)) + blk(3, a.substr(256)) +
                        ch(EOT),
                    ch(ACK) + "G"},
                   {zero_hdr(), ""}};
    EXPECT_EQ(run(xm::kCrc, {{"f", a}}), kXmOk);
    // The engine changes the caller's mode itself, so the caller can see which protocol was really
    // used.
    EXPECT_EQ(mode.batch, XmBatch::YmodemG);
    EXPECT_EQ(status.protocol, "Ymodem-G");
    EXPECT_EQ(line.step, line.script.size());
}

TEST_F(Send, NakRepeatsTheBlockAndTenFailuresEnd) {
    const std::string a = bytes_of(128);
    line.script = {{"", "C"}};
    // The tenth NAK ends the send, so the block goes out ten times in all and not an eleventh.
    for (int i = 0; i < 10; ++i) line.script.push_back({blk(1, a), ch(NAK)});
    EXPECT_EQ(run(xm::kCrc, {{"f", a}}), kXmFailed);
    EXPECT_TRUE(status.saw("Repeated"));
    EXPECT_EQ(line.sent.substr(line.sent.size() - 10), kCancel);
}

TEST_F(Send, TimeoutsRepeatTheBlock) {
    const std::string a = bytes_of(128);
    // Silence after the first copy must bring the identical block again, with the same number, so
    // that a receiver that did get it can recognise the repeat.
    line.script = {{"", "C"}, {blk(1, a), ""}, {blk(1, a), ch(ACK)}, {ch(EOT), ch(ACK)}};
    EXPECT_EQ(run(xm::kCrc, {{"f", a}}), kXmOk);
    EXPECT_TRUE(status.saw("Timeout on data"));
}

TEST_F(Send, SlowLinesWaitForTheBlockToGoOut) {
    // 1029 bytes at 300 baud take 34.3 s; the answer after 40 s is in time.
    line.baud = 3;
    const std::string a = bytes_of(1000);
    line.script = {{"", "C"}, {blk(1, a, 1024), ch(ACK)}, {ch(EOT), ch(ACK)}};
    // Step 1 is the data block. Its answer comes 5.7 s after the last byte has left, so the
    // time-out has to allow for the sending time as well.
    line.script[1].delay_ms = 40000;
    EXPECT_EQ(run(xm::k1K, {{"f", a}}), kXmOk);
    EXPECT_FALSE(status.saw("Timeout on data"));
}

TEST_F(Send, CancelsFromTheOtherSide) {
    const std::string a = bytes_of(128);
    // Both CANs arrive together here, and the sender must stop instead of repeating the block.
    line.script = {{"", "C"}, {blk(1, a), ch(CAN) + ch(CAN)}};
    EXPECT_EQ(run(xm::kCrc, {{"f", a}}), kXmRemoteCan);
    EXPECT_EQ(line.sent.substr(line.sent.size() - 10), kCancel);
}

TEST_F(Send, CanDuringTheStartWait) {
    line.script = {{"", ch(CAN) + ch(CAN)}};
    EXPECT_EQ(run(xm::kCrc, {{"f", "x"}}), kXmRemoteCan);
}

// A refused block goes out again once the line has been quiet for the
// purge's quiet time of that block at the line's speed.
TEST(SendPurge, ResendsAfterTheQuietTimeOfTheBlock) {
    struct Case {
        int code, one_k;
        long size;
    } cases[] = {{1152, 1, 1024}, {1152, 0, 128}, {96, 1, 1024}, {24, 1, 1024}};
    for (const auto& c : cases) {
        ScriptLine l;
        FakeStatus s{l};
        MemFiles fs;
        XmEnv e{l, s, fs, false};
        XmMode m = c.one_k ? xm::k1K : xm::kCrc;
        l.baud = c.code;
        const std::string data = bytes_of(static_cast<int>(c.size), 3);
        fs.files["f"] = data;
        // The data fills the block, so its wire size is 1029 or 133 bytes: three in front, the
        // data and two of CRC.
        const std::string b1 = blk(1, data, static_cast<int>(c.size));
        uint64_t nak_at = 0, again_at = 0;
        int sends = 0;
        // The first copy is answered by a NAK at the same virtual time, so the gap between the two
        // sends is the purge alone.
        l.on_write = [&](const std::string& sent) {
            if (sent != b1) return;
            if (++sends == 1) nak_at = l.now_ms();  // the NAK arrives at once
            else again_at = l.now_ms();
        };
        l.script = {{"", "C"}, {b1, ch(NAK)}, {b1, ch(ACK)}, {ch(EOT), ch(ACK)}};
        l.start();
        xfer_file_entry one{"f", "f", nullptr};
        const std::string label = std::to_string(c.code) + " " + std::to_string(c.size);
        EXPECT_EQ(xm_send_with(e, m, &one), kXmOk) << label;
        EXPECT_EQ(l.mismatch, "") << label;
        EXPECT_EQ(sends, 2) << label;
        // The quiet time is worked out from the whole block on the wire, so it grows with the
        // block and shrinks with the line speed.
        EXPECT_EQ(again_at - nak_at, xfer_quiet_ms(static_cast<int>(b1.size()), c.code)) << label;
    }
}

TEST_F(Send, GarbageBeforeTheStartIsPurged) {
    const std::string a = bytes_of(10);
    line.script = {{"", "zz"}, {"", ""}};
    // The real request comes at 4 s. The junk before it must neither start the send nor draw an
    // answer, which is why the first two steps expect nothing to be sent.
    line.deliver_at(4000, "C");
    line.script.push_back({blk(1, a), ch(ACK)});
    line.script.push_back({ch(EOT), ch(ACK)});
    EXPECT_EQ(run(xm::kCrc, {{"f", a}}), kXmOk);
}

TEST_F(Send, KeyboardCancelSendsTheCancelSequence) {
    status.cancel_at = 3000;
    EXPECT_EQ(run(xm::kCrc, {{"f", "x"}}), kXmCancelled);
    // The key comes during the wait for a start, so the cancel sequence is all that goes out.
    EXPECT_EQ(line.sent, kCancel);
    EXPECT_EQ(status.statuses.back(), "End of transmission");
}

TEST_F(Send, NoStartAfterTenWaits) {
    EXPECT_EQ(run(xm::kCrc, {{"f", "x"}}), kXmFailed);
    // Ten start waits of the same length as the receiver's, with nothing sent to prompt an answer.
    EXPECT_EQ(line.now_ms(), 10 * xm::ticks_to_ms(182));
}

TEST_F(Send, MissingFile) {
    // Does not use run, which would put the file in the store and so make it exist.
    xfer_file_entry e{"nope", "nope", nullptr};
    mode = xm::kCrc;
    EXPECT_EQ(xm_send_with(env, mode, &e), kXmFileError);
}

// A request the terminal took just before the send began (rz started from
// the host's shell asked while the user chose the file) starts it at once;
// without it a receiver that asks no more leaves the send without a start.
TEST_F(Send, ARequestSeenBeforeTheSendStartsItAtOnce) {
    const std::string d = bytes_of(100);
    for (uint8_t seen : {uint8_t{'C'}, uint8_t{0}}) {
        SCOPED_TRACE(seen ? "seen" : "none");
        ScriptLine l;
        FakeStatus s{l};
        MemFiles fs;
        XmEnv e{l, s, fs, false};
        XmMode m = xm::kCrc;
        m.start_seen = seen;
        fs.files["f"] = d;
        // No step delivers a C, so block 1 can only come from the remembered request.
        l.script = {{blk(1, d, 128), ch(ACK)}, {ch(EOT), ch(ACK)}};
        xfer_file_entry ent{"f", "f", nullptr};
        l.start();
        EXPECT_EQ(xm_send_with(e, m, &ent), seen ? kXmOk : kXmFailed);
        // Without a request nothing is sent, so the script is never entered.
        EXPECT_EQ(l.step, seen ? l.script.size() : 0u);
        EXPECT_EQ(m.start_seen, 0) << "taken once";
    }
}

// The receiver's connection closes after the first block: the send ends at
// once with the reason, and sends no cancel on the dead line.
TEST_F(Send, AClosedLineEndsTheSendAtOnce) {
    const std::string d = bytes_of(1000);
    // The block gets no answer before the line closes, so the send is waiting for its ACK at that
    // moment.
    line.script = {{"", "C"}, {blk(1, d.substr(0, 128)), ""}};
    line.close_at_end = true;
    EXPECT_EQ(run(xm::kCrc, {{"f", d}}), kXmFailed);
    EXPECT_EQ(line.sent, blk(1, d.substr(0, 128)));
    EXPECT_EQ(status.end_lines(), (std::vector<std::string>{"Transfer failed", "Connection closed"}));
}
