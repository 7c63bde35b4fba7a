/*
 * Plays a scripted sender against xm_receive_with and checks the bytes it answers, the files it
 * stores and the texts it shows. A script step is a pair: what the receiver must send, then what
 * the line delivers in reply. The script, faults and hooks have to be set before the line is
 * started; after the receive returns, a test reads the line's mismatch text, the status window and
 * the file store. Time is the line's virtual clock, so exact waits can be compared. Table-driven
 * tests build a fresh line, status and store for each case, as all three keep state from a run.
 */
#include <ctime>
#include <gtest/gtest.h>

#include <functional>

#include "xfer/xmodem.h"
#include "xfer/xmodem_link.h"
#include "planted.h"
#include "xmodem_rig.h"

using namespace xt;
using xm::ACK;
using xm::CAN;
using xm::EOT;
using xm::NAK;

namespace {

struct Recv : ::testing::Test {
    ScriptLine line;
    // The status keeps a reference to the line for its clock, and env is built from the three
    // members above it, so this order of declaration must stay.
    FakeStatus status{line};
    MemFiles files;
    XmEnv env{line, status, files, false};
    XmMode mode;
    int writes_while_rts_low = 0;  // file writes while the sender was held

    // Runs one receive on a script the test has already filled in. Ymodem tests pass a null name,
    // because the names come from the headers; dir is then the directory they land in.
    XmResult run(XmMode m, const char* name = "out.bin", const char* dir = "rx") {
        mode = m;
        // The hook runs at file writes and samples RTS at that moment, which the line's own RTS
        // counters could not show afterwards.
        files.on_write = [this] {
            if (line.rts_low) ++writes_while_rts_low;
        };
        line.start();
        XmResult r = xm_receive_with(env, mode, name, dir);
        // Checked here so that a test using the fixture fails on a wrong answer even if the stored
        // file is right. Steps left over at the end are not noticed here; tests that care compare
        // line.step with the script's size.
        EXPECT_EQ(line.mismatch, "") << "sent so far: " << line.sent.size() << " bytes";
        return r;
    }
};

// kA fills a 128-byte block exactly. kB is 28 bytes short of one, so a file received without a
// known length ends in 28 zero bytes after it.
const std::string kA = bytes_of(128, 1), kB = bytes_of(100, 2);

}  // namespace

TEST_F(Recv, XmodemCrcKeepsThePadding) {
    line.script = {{"C", blk(1, kA)}, {ch(ACK), blk(2, kB)}, {ch(ACK), ch(EOT)}, {ch(ACK), ""}};
    EXPECT_EQ(run(xm::kCrc), kXmOk);
    // Plain Xmodem carries no file length, so the receiver cannot tell padding from data: 128 +
    // 100 + 28 gives a file of 256 bytes.
    EXPECT_EQ(files.files["out.bin"], kA + kB + std::string(28, '\0'));
    EXPECT_EQ(status.protocol, "Xmodem CRC");
    EXPECT_EQ(status.file_name, "out.bin");
    EXPECT_EQ(status.statuses.back(), "End of transmission");
}

TEST_F(Recv, ChecksumModeStartsWithNak) {
    // The false argument builds block 1 with a checksum instead of a CRC, matching the NAK that
    // asked for it.
    line.script = {{ch(NAK), blk(1, kA, 128, false)}, {ch(ACK), ch(EOT)}, {ch(ACK), ""}};
    EXPECT_EQ(run(xm::kChecksum), kXmOk);
    EXPECT_EQ(files.files["out.bin"], kA);
    EXPECT_EQ(status.protocol, "Xmodem");
}

TEST_F(Recv, CrcFallsBackToChecksumAfterSixRequests) {
    // The answer comes only after the sixth C and the first NAK, so block 1 has to be read as a
    // checksum block although the mode began by asking for CRC.
    line.script = {{"CCCCCC" + ch(NAK), blk(1, kA, 128, false)}, {ch(ACK), ch(EOT)}, {ch(ACK), ""}};
    EXPECT_EQ(run(xm::k1K), kXmOk);
    EXPECT_EQ(files.files["out.bin"], kA);
}

TEST_F(Recv, GivesUpAfterTheRequestsAndSendsTheCancelSequence) {
    EXPECT_EQ(run(xm::kCrc), kXmFailed);
    // Six C requests and then eleven NAKs make 17 requests in all before the cancel sequence goes
    // out.
    EXPECT_EQ(line.sent, "CCCCCC" + std::string(11, NAK) + kCancel);
    // The file is not created while the receiver is still asking, so a sender that never starts
    // leaves nothing behind.
    EXPECT_TRUE(files.created.empty());
    // Each of the 17 requests is followed by one full wait, and giving up adds no time of its own.
    EXPECT_EQ(line.now_ms(), 17 * xm::ticks_to_ms(182));
}

TEST_F(Recv, YmodemGAsksSixTimesAndNeverFallsBack) {
    EXPECT_EQ(run(xm::kYmodemG), kXmFailed);
    // A NAK would ask for an acknowledged checksum transfer, which is not what streaming mode can
    // fall back to, so the cancel follows the sixth G directly.
    EXPECT_EQ(line.sent, "GGGGGG" + kCancel);
}

TEST_F(Recv, YmodemBatchCutsToTheLengthAndCreatesEmptyFiles) {
    const std::string big = bytes_of(1000, 3), exact = bytes_of(256, 4);
    // Three files in one batch, each with its own edge: empty.txt goes from header straight to EOT
    // with no data block, exact.bin fills two blocks with nothing to cut, and big.bin has 24 bytes
    // of padding in its 1K block. Block numbers start again at 1 for each file, and the ACK of an
    // EOT is followed by a C that asks for the next header.
    line.script = {
        {"C", hdr("empty.txt", 0)},
        {ch(ACK) + "C", ch(EOT)},
        {ch(ACK) + "C", hdr("exact.bin", 256)},
        {ch(ACK) + "C", blk(1, exact.substr(0, 128))},
        {ch(ACK), blk(2, exact.substr(128))},
        {ch(ACK), ch(EOT)},
        {ch(ACK) + "C", hdr("dir/big.bin", 1000)},
        {ch(ACK) + "C", blk(1, big, 1024)},
        {ch(ACK), ch(EOT)},
        {ch(ACK) + "C", zero_hdr()},
        {ch(ACK), ""},
    };
    EXPECT_EQ(run(xm::kYmodem, nullptr, "rx"), kXmOk);
    // A matching prefix is not enough here: the batch must have run through to the zero header and
    // its ACK.
    EXPECT_EQ(line.step, line.script.size());
    EXPECT_EQ(files.files.at("rx/empty.txt"), "");
    EXPECT_EQ(files.files.at("rx/exact.bin"), exact);
    // The header said dir/big.bin; the directory part is dropped and the 1024 bytes received are
    // cut to the announced 1000.
    EXPECT_EQ(files.files.at("rx/big.bin"), big);
    EXPECT_EQ(status.protocol, "Ymodem");
    EXPECT_TRUE(status.saw("Receiving 1K data"));
}

TEST_F(Recv, HeaderTimeStampsTheReceivedFile) {
    // "name NUL length SP mtime SP mode", the time in octal seconds since 1970.
    const long long when = 014370444203;
    // The explicit count of 12 keeps the NUL after the 11 letters of the name; without it the
    // string would stop there and the length would run into the name. The field is the octal
    // literal above without its leading 0.
    std::string raw = std::string("Stamped.txt\0", 12) + "3 14370444203 100644";
    raw.resize(128, '\0');
    // The second file's header comes from hdr(), which gives no time, so the batch also shows that
    // the first file's stamp is not carried over to the next.
    line.script = {{"C", blk(0, raw)},       {ch(ACK) + "C", blk(1, "abc")},
                   {ch(ACK), ch(EOT)},       {ch(ACK) + "C", hdr("plain", 3)},
                   {ch(ACK) + "C", blk(1, "xyz")}, {ch(ACK), ch(EOT)},
                   {ch(ACK) + "C", zero_hdr()}, {ch(ACK), ""}};
    EXPECT_EQ(run(xm::kYmodem, nullptr, "d"), kXmOk);
    EXPECT_EQ(files.files.at("d/Stamped.txt"), "abc");
    ASSERT_EQ(files.times.count("d/Stamped.txt"), 1u);
    time_t t = static_cast<time_t>(when);
    // The expected fields are worked out in local time like the received ones, so the test does
    // not depend on the machine's time zone. tm_year counts from 1900 and tm_mon from 0, hence the
    // two additions below.
    struct tm tm {};
    localtime_r(&t, &tm);
    const XferTime& got = files.times["d/Stamped.txt"];
    EXPECT_EQ(got.year, tm.tm_year + 1900);
    EXPECT_EQ(got.month, tm.tm_mon + 1);
    EXPECT_EQ(got.day, tm.tm_mday);
    EXPECT_EQ(got.hour, tm.tm_hour);
    EXPECT_EQ(got.minute, tm.tm_min);
    EXPECT_EQ(got.second, tm.tm_sec);
    EXPECT_EQ(files.times.count("d/plain"), 0u) << "no time in its header";
}

TEST_F(Recv, HeaderNamesCannotLeaveTheDirectory) {
    // Parent steps, an absolute path, a drive with backslashes and a drive with no slash at all
    // must each be reduced to the last part, passwd, and then joined to the receive directory.
    for (const char* name : {"../../etc/passwd", "/etc/passwd", "C:\\X\\passwd", "c:passwd"}) {
        ScriptLine l;
        FakeStatus s{l};
        MemFiles fs;
        XmEnv e{l, s, fs, false};
        XmMode m = xm::kYmodem;
        l.script = {{"C", hdr(name, 3)},
                    {ch(ACK) + "C", blk(1, "abc")},
                    {ch(ACK), ch(EOT)},
                    {ch(ACK) + "C", zero_hdr()}};
        l.start();
        EXPECT_EQ(xm_receive_with(e, m, nullptr, "/srv/in"), kXmOk) << name;
        // An assertion rather than an expectation, because the next line indexes the list and
        // would read past its end if no file had been created.
        ASSERT_EQ(fs.created.size(), 1u) << name;
        EXPECT_EQ(fs.created[0], "/srv/in/passwd") << name;
        EXPECT_EQ(fs.files["/srv/in/passwd"], "abc");
    }
}

TEST_F(Recv, UnusableHeaderNameFailsWithoutWriting) {
    // Nothing usable remains of this name once it is reduced to its last part, so the receive ends
    // on the header, before a file is opened.
    line.script = {{"C", hdr("..", 3)}};
    EXPECT_EQ(run(xm::kYmodem), kXmFileError);
    EXPECT_TRUE(files.created.empty());
    // The cancel sequence is ten bytes long, five CANs and five backspaces, so the last ten bytes
    // sent must be exactly that.
    EXPECT_EQ(line.sent.substr(line.sent.size() - 10), kCancel);
}

// A long name pushes the length past the first 128 bytes of a 1K header:
// it is read wherever it sits; a name that fills the block leaves no room
// for it and is refused.
TEST(RecvLongNames, TheLengthIsReadWhereverItSitsInA1KHeader) {
    const std::string five = "hello";
    // With 127 letters the NUL is at offset 127 and the digit at 128, the first byte past a short
    // header. With 1023 the NUL takes the last byte of the block, and with 1024 there is not even
    // a NUL; neither leaves a place for the length.
    struct Case {
        size_t name_len;
        bool taken;
    } cases[] = {{127, true}, {200, true}, {1023, false}, {1024, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name_len);
        ScriptLine l;
        FakeStatus s{l};
        MemFiles fs;
        XmEnv e{l, s, fs, false};
        XmMode m = xm::kYmodem;
        std::string data(1024, '\0');
        data.replace(0, c.name_len, std::string(c.name_len, 'n'));
        // The digit is written only if it fits. For 1023 letters the replace would grow the data
        // to 1025 bytes, and for 1024 its position would lie past the end and throw. The NUL
        // before the digit is left from the zero fill.
        if (c.name_len + 2 <= data.size()) data.replace(c.name_len + 1, 1, "5");
        // An accepted header leads to a 1K block holding 5 real bytes and 1019 of filler. Only a
        // receiver that found the length can store exactly "hello"; otherwise the filler would be
        // kept too.
        if (c.taken)
            l.script = {{"C", blk(0, data, 1024)},
                        {ch(ACK) + "C", blk(1, five + std::string(1019, '\x1a'), 1024)},
                        {ch(ACK), ch(EOT)},
                        {ch(ACK) + "C", zero_hdr()},
                        {ch(ACK), ""}};
        else
            l.script = {{"C", blk(0, data, 1024)}};
        l.start();
        XmResult r = xm_receive_with(e, m, nullptr, "rx");
        if (c.taken) {
            EXPECT_EQ(r, kXmOk);
            EXPECT_EQ(s.file_size, 5);
            ASSERT_EQ(fs.created.size(), 1u);
            EXPECT_EQ(fs.files[fs.created[0]], five);
        } else {
            EXPECT_EQ(r, kXmFailed);
            EXPECT_TRUE(fs.created.empty());
            EXPECT_EQ(l.sent.substr(l.sent.size() - 10), kCancel);
            EXPECT_EQ(s.end_lines(), (std::vector<std::string>{
                                         "Transfer failed", "Bad file header: the name leaves no room for its size"}));
        }
    }
}

TEST_F(Recv, RepeatedBlockIsAcknowledgedNotWrittenTwice) {
    // The sender repeats block 1 as if its ACK had been lost. The receiver must acknowledge it
    // again, or the sender would never move on, but must not append it: the file stays at 256
    // bytes, not 384.
    line.script = {{"C", blk(1, kA)},
                   {ch(ACK), blk(1, kA)},
                   {ch(ACK), blk(2, kB, 128)},
                   {ch(ACK), ch(EOT)},
                   {ch(ACK), ""}};
    EXPECT_EQ(run(xm::kCrc), kXmOk);
    EXPECT_EQ(files.files["out.bin"], kA + kB + std::string(28, '\0'));
    EXPECT_TRUE(status.saw("Re-verified"));
}

TEST_F(Recv, BadBlocksArePurgedAndRefused) {
    struct Case {
        std::string bad;
        const char* text;
    };
    std::string wrong_crc = blk(2, kB);
    // Offset 40 lies in the data, behind the three bytes of start, number and complement, so the
    // block keeps a valid frame and only its CRC is wrong.
    wrong_crc[40] ^= 0x20;
    std::string wrong_cpl = blk(2, kB);
    // The third byte must be the complement of the block number, 253 for block 2, so 7 fails the
    // number check.
    wrong_cpl[2] = 7;
    // Each entry breaks a different check and must show its own text. Block 3 is well formed but
    // comes while block 2 is due, and the last entry has no start byte at all.
    Case cases[] = {{wrong_crc, "Transmission error"},
                    {wrong_cpl, "Block number error"},
                    {blk(3, kB), "Out of sequence"},
                    {blk(2, kB, 1024), "Invalid character"},  // 1K not accepted
                    {"xyz", "Invalid character"}};
    for (const auto& c : cases) {
        ScriptLine l;
        FakeStatus s{l};
        MemFiles fs;
        XmEnv e{l, s, fs, false};
        XmMode m = xm::kCrc;
        // The bad block must cost exactly one NAK. If any of its bytes were still unread when the
        // good block 2 arrived, they would be taken for the start of that block and the script
        // would no longer match.
        l.script = {{"C", blk(1, kA)}, {ch(ACK), c.bad}, {ch(NAK), blk(2, kB)},
                    {ch(ACK), ch(EOT)}, {ch(ACK), ""}};
        l.start();
        EXPECT_EQ(xm_receive_with(e, m, "f", ""), kXmOk) << c.text;
        EXPECT_TRUE(s.saw(c.text)) << c.text;
        EXPECT_EQ(fs.files["f"], kA + kB + std::string(28, '\0')) << c.text;
        EXPECT_EQ(l.mismatch, "") << c.text << " sent " << ::testing::PrintToString(l.sent);
    }
}

// After a bad block the NAK goes out once the line has been quiet for the
// purge's quiet time at the line's speed (counted again from each stray
// byte), and the block sent at once in answer is taken. A block read to its
// end needs only the margin; a bad first byte, silence for a whole block.
TEST(RecvPurge, EndsAfterTheQuietTimeAndTakesTheNextBlock) {
    struct Case {
        // Line speed in hundreds of baud, so 1152 is 115200 and 3 is 300.
        int code;
        int one_k;
        bool bad_first;  // else a bad CRC
        uint64_t slack;
        std::vector<uint64_t> strays;  // ms after the bad block
    } cases[] = {{1152, 0, false, 0, {}},  {1152, 1, false, 0, {}},   {96, 1, false, 0, {}},
                 {3, 0, false, 0, {}},     {1152, 1, false, 200, {}}, {1152, 1, false, 0, {30, 70}},
                 {1152, 0, true, 0, {}},   {1152, 1, true, 0, {}},    {96, 1, true, 0, {}},
                 {24, 1, true, 0, {}},     {1152, 1, true, 200, {}},  {96, 0, true, 0, {100, 150}}};
    for (const auto& c : cases) {
        ScriptLine l;
        FakeStatus s{l};
        MemFiles fs;
        XmEnv e{l, s, fs, false};
        XmMode m = c.one_k ? xm::k1K : xm::kCrc;
        l.baud = c.code;
        l.slack = c.slack;
        const int len = c.one_k ? 1024 : 128;
        const std::string b1 = blk(1, kA, len), b2 = blk(2, kB, len);
        std::string wrong = b2;
        // Turns the start byte 0x01 into 0x7f, or 0x02 into 0x7c, neither of which starts a block.
        // At offset 40 the same change hits the data and leaves the frame readable.
        wrong[c.bad_first ? 0 : 40] ^= 0x7e;
        uint64_t bad_at = 0, nak_at = 0;
        int acks = 0;
        // The first ACK answers block 1 and releases the bad block at the same virtual instant, so
        // it marks the time from which the purge is measured. Later ACKs are counted but must not
        // move that mark.
        l.on_write = [&](const std::string& sent) {
            if (sent == ch(ACK) && ++acks == 1) {
                bad_at = l.now_ms();
                for (uint64_t t : c.strays) l.deliver_at(l.now_ms() + t, "\x7f");
            }
            if (sent == ch(NAK)) nak_at = l.now_ms();
        };
        l.script = {{"C", b1}, {ch(ACK), wrong}, {ch(NAK), b2}, {ch(ACK), ch(EOT)}, {ch(ACK), ""}};
        l.start();
        const std::string label = std::to_string(c.code) + (c.one_k ? " 1K" : "") +
                                  (c.bad_first ? " bad first byte" : " bad CRC") + " slack " +
                                  std::to_string(c.slack) + " strays " +
                                  std::to_string(c.strays.size());
        EXPECT_EQ(xm_receive_with(e, m, "f", ""), kXmOk) << label;
        EXPECT_EQ(l.mismatch, "") << label;
        EXPECT_TRUE(s.saw(c.bad_first ? "Invalid character" : "Transmission error")) << label;
        const uint64_t last = c.strays.empty() ? 0 : c.strays.back();
        // After a bad first byte the receiver has to allow for a whole block still on its way, so
        // the quiet time is that of the full wire size. After a bad CRC the block has been read to
        // its end and nothing more is due.
        const int coming = c.bad_first ? xm::wire_size(c.one_k != 0, true) : 0;
        // The wait starts again at the last stray: with strays at 30 and 70 ms the NAK is due 70
        // ms plus one full quiet time after the bad block, not two or three quiet times.
        EXPECT_EQ(nak_at - bad_at, last + xfer_quiet_ms(coming, c.code, c.slack)) << label;
        // No length is known in these modes, so both blocks stay padded to the block size: 256
        // bytes in all, or 2048 with 1K blocks.
        auto padded = [len](std::string d) {
            d.resize(static_cast<size_t>(len), '\0');
            return d;
        };
        EXPECT_EQ(fs.files["f"], padded(kA) + padded(kB)) << label;
    }
}

TEST_F(Recv, ErrorsDuringTheStartRepeatTheStartRequest) {
    // Before the first good block the answer to junk is another C and not a NAK, because a NAK at
    // this stage would ask the sender for checksum mode.
    line.script = {{"C", "junk"}, {"C", blk(1, kA)}, {ch(ACK), ch(EOT)}, {ch(ACK), ""}};
    EXPECT_EQ(run(xm::kCrc), kXmOk);
    EXPECT_EQ(files.files["out.bin"], kA);
}

TEST_F(Recv, LostFirstByteOfBlockFourIsNotTakenForEot) {
    std::string b4 = blk(4, kA);
    // Without its first byte, block 4 begins with its number, 0x04, which is also the value of
    // EOT. Judging by that byte alone would end the file at 384 bytes; it must be refused and the
    // full block taken on the repeat.
    line.script = {{"C", blk(1, kA)},      {ch(ACK), blk(2, kA)}, {ch(ACK), blk(3, kA)},
                   {ch(ACK), b4.substr(1)}, {ch(NAK), b4},         {ch(ACK), ch(EOT)},
                   {ch(ACK), ""}};
    EXPECT_EQ(run(xm::kCrc), kXmOk);
    EXPECT_EQ(files.files["out.bin"], kA + kA + kA + kA);
}

TEST_F(Recv, TwoCansEndWithResultThreeAndDeleteThePartialFile) {
    // One CAN may be line noise, so the first is answered with a NAK like any bad byte; the second
    // one ends the transfer.
    line.script = {{"C", blk(1, kA)}, {ch(ACK), ch(CAN)}, {ch(NAK), ch(CAN)}};
    EXPECT_EQ(run(xm::kCrc), kXmRemoteCan);
    EXPECT_EQ(files.removed, std::vector<std::string>{"out.bin"});
    EXPECT_EQ(files.files.count("out.bin"), 0u);
    EXPECT_EQ(line.sent.substr(line.sent.size() - 10), kCancel);
}

TEST_F(Recv, KeyboardCancelDuringAWait) {
    line.script = {{"C", blk(1, kA)}};
    // The script has run dry after block 1, so the receiver is waiting for block 2 when the
    // virtual clock reaches 5 s.
    status.cancel_at = 5000;
    EXPECT_EQ(run(xm::kCrc), kXmCancelled);
    // No NAK stands between the ACK and the cancel sequence, so the key is noticed inside the wait
    // and not just after a time-out.
    EXPECT_EQ(line.sent, "C" + ch(ACK) + kCancel);
    EXPECT_EQ(files.files.count("out.bin"), 0u);
}

TEST_F(Recv, FileErrors) {
    files.fail_create.insert("out.bin");
    line.script = {{"C", blk(1, kA)}};
    EXPECT_EQ(run(xm::kCrc), kXmFileError);
    // Block 1 arrived intact but is not acknowledged, since it could not be stored; the sender
    // must not count it as delivered.
    EXPECT_EQ(line.sent, "C" + kCancel);

    ScriptLine l;
    FakeStatus s{l};
    MemFiles fs;
    // Two blocks make 256 bytes, so the store fails once the transfer goes past its first 128. The
    // file begun by then must be gone at the end.
    fs.fail_write_after = 128;
    XmEnv e{l, s, fs, false};
    XmMode m = xm::kCrc;
    l.script = {{"C", blk(1, kA)}, {ch(ACK), blk(2, kA)}};
    l.start();
    EXPECT_EQ(xm_receive_with(e, m, "f", ""), kXmFileError);
    EXPECT_EQ(fs.files.count("f"), 0u);
}

// Each failure names its reason for the " Done " box.
TEST(RecvEnds, EachFailureNamesItsReason) {
    // The headers announce 228 bytes, two blocks, while the scripts stop after the first. The
    // "dead mid-file" case therefore fails for want of the last 100 bytes, and "dead sender" has
    // no script at all.
    struct Case {
        const char* what;
        std::vector<Step> script;
        std::function<void(MemFiles&)> prepare;
        XmResult result;
        std::vector<std::string> lines;
    } cases[] = {
        {"disk full", {{"C", hdr("a.bin", 228)}, {ch(ACK) + "C", blk(1, kA)}}, [](MemFiles& f) { f.fail_write_after = 0; },
         kXmFileError, {"Transfer cancelled", "Disk full"}},
        {"unwritable", {{"C", hdr("a.bin", 228)}, {ch(ACK) + "C", blk(1, kA)}},
         [](MemFiles& f) { f.fail_create.insert("rx/a.bin"); }, kXmFileError, {"Transfer cancelled", "Cannot write in rx"}},
        {"dead sender", {}, [](MemFiles&) {}, kXmFailed, {"Transfer cancelled", "No answer from the sender"}},
        {"dead mid-file", {{"C", hdr("a.bin", 228)}, {ch(ACK) + "C", blk(1, kA)}}, [](MemFiles&) {}, kXmFailed,
         {"Transfer cancelled", "No answer from the sender"}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptLine line;
        FakeStatus status{line};
        MemFiles files;
        // Faults are set in the store before the receive begins, so that they are in place when
        // the first block has to be written.
        c.prepare(files);
        XmEnv env{line, status, files, false};
        XmMode mode = xm::kYmodem;
        line.script = c.script;
        line.start();
        EXPECT_EQ(xm_receive_with(env, mode, nullptr, "rx"), c.result);
        // The closing box must appear once: a failure passes through several layers, and a second
        // report could replace the reason.
        EXPECT_EQ(status.ends, 1);
        EXPECT_EQ(status.end_lines(), c.lines);
        EXPECT_EQ(files.files.count("rx/a.bin"), 0u);  // Ymodem keeps no partial file
    }
}

// The sender's connection closes mid-file: the receive ends at once (no
// time-outs, nothing sent on the dead line) and says why.
TEST_F(Recv, AClosedLineEndsTheReceiveAtOnce) {
    line.script = {{"C", hdr("a.bin", 228)}, {ch(ACK) + "C", blk(1, kA)}};
    // The same script on an open but silent line gives "No answer from the sender" after its
    // waits; here the closed line has to be told apart from that.
    line.close_at_end = true;
    EXPECT_EQ(run(xm::kYmodem, nullptr, "rx"), kXmFailed);
    EXPECT_EQ(line.sent, "C" + ch(ACK) + "C" + ch(ACK)) << "the last block's ACK, then nothing";
    EXPECT_EQ(status.end_lines(), (std::vector<std::string>{"Transfer failed", "Connection closed"}));
    EXPECT_EQ(files.files.count("rx/a.bin"), 0u);
}

TEST_F(Recv, YmodemGStreamsAndHoldsTheSenderDuringWrites) {
    // With hardware flow control on, the receiver drops RTS around a file write. In streaming mode
    // the sender waits for no answers, so this is what stops it while the disk is busy.
    env.rts_cts = true;
    // Nothing is answered between data blocks: the whole file arrives at once.
    line.script = {{"G", hdr("g.bin", 228)},
                   {"G", blk(1, kA) + blk(2, kB) + ch(EOT)},
                   {ch(ACK) + "G", zero_hdr()}};
    EXPECT_EQ(run(xm::kYmodemG, nullptr, "d"), kXmOk);
    EXPECT_EQ(files.files.at("d/g.bin"), kA + kB);
    // One drop and one rise for each of the two blocks, with the write falling between them. A
    // missing rise would leave the sender held for good.
    EXPECT_EQ(line.rts_offs, 2);
    EXPECT_EQ(line.rts_ons, 2);
    EXPECT_EQ(writes_while_rts_low, 2);
    // The header and the zero header get no ACK of their own in this mode; the single ACK belongs
    // to the EOT.
    EXPECT_EQ(line.sent, "GG" + ch(ACK) + "G");
}

TEST_F(Recv, YmodemGFailsOnTheFirstError) {
    std::string bad = blk(2, kB);
    // Damages one data byte so that the CRC fails. A streaming sender keeps no block back for a
    // repeat, so the receiver sends no NAK and cancels at once.
    bad[10] ^= 1;
    line.script = {{"G", hdr("g.bin", 228)}, {"G", blk(1, kA) + bad}};
    EXPECT_EQ(run(xm::kYmodemG, nullptr, "d"), kXmRemoteCan);
    EXPECT_TRUE(status.saw("Transmission error"));
    EXPECT_EQ(files.files.count("d/g.bin"), 0u);
    EXPECT_EQ(line.sent, "GG" + kCancel);
}

TEST_F(Recv, RepeatedHeaderIsAnsweredWithAnotherStartRequest) {
    // The repeat means that the sender missed the first answer. The same ACK and C are sent again,
    // and the second header neither starts another file nor counts as data.
    line.script = {{"C", hdr("a", 3)},
                   {ch(ACK) + "C", hdr("a", 3)},
                   {ch(ACK) + "C", blk(1, "abc")},
                   {ch(ACK), ch(EOT)},
                   {ch(ACK) + "C", zero_hdr()},
                   {ch(ACK), ""}};
    EXPECT_EQ(run(xm::kYmodem, nullptr, "d"), kXmOk);
    EXPECT_EQ(files.files.at("d/a"), "abc");
}

TEST_F(Recv, DeclaredLengthNeverAddsBytes) {
    // A length larger than what arrived adds nothing, but the file is kept
    // as incomplete and the batch does not end as a success; a smaller one cuts.
    line.script = {{"C", hdr("a", 100000)}, {ch(ACK) + "C", blk(1, kA)}, {ch(ACK), ch(EOT)},
                   {ch(ACK) + "C", hdr("b", 5)}, {ch(ACK) + "C", blk(1, kA)},
                   {ch(ACK), blk(2, kA)}, {ch(ACK), ch(EOT)}, {ch(ACK) + "C", zero_hdr()}};
    // The shortage in the first file does not stop the batch, and the good second file does not
    // wipe it out: the result still tells the caller that something is missing.
    EXPECT_EQ(run(xm::kYmodem, nullptr, "d"), kXmShort);
    EXPECT_EQ(files.files.at("d/a"), kA);
    // Of the 256 bytes received for b only 5 are kept. Block 2 lies wholly past the length, yet it
    // is acknowledged so that the sender can reach its EOT.
    EXPECT_EQ(files.files.at("d/b"), kA.substr(0, 5));
    EXPECT_EQ(status.end_lines(), (std::vector<std::string>{"Transfer failed: a is incomplete, 128 bytes",
                                                           "100000 bytes were announced"}));
}

// On the real disk: whatever is planted under the arriving name, the file
// is created as a new regular file in its place or (a directory) not at
// all; nothing is written through a link.
TEST(RecvPlanted, XmodemAndYmodemNeverWriteThroughWhatIsPlanted) {
    for (int batch : {0, 1}) {
        for (const auto& c : kPlanted) {
            SCOPED_TRACE(std::string(c.what) + (batch ? " ymodem" : " xmodem"));
            // A new directory for each case, so that nothing planted or received earlier can
            // affect the next one.
            rig::TempDir dir;
            ASSERT_TRUE(plant(dir, "VICTIM.TXT", c.kind));
            ScriptLine line;
            FakeStatus status{line};
            XmEnv env{line, status, xfer_disk_files(), false};
            XmMode mode = batch ? xm::kYmodem : xm::k1K;
            if (batch)
                line.script = {{"C", hdr("VICTIM.TXT", 228)}, {ch(ACK) + "C", blk(1, kA)}, {ch(ACK), blk(2, kB)},
                               {ch(ACK), ch(EOT)}, {ch(ACK) + "C", zero_hdr()}};
            else
                line.script = {{"C", blk(1, kA)}, {ch(ACK), blk(2, kB)}, {ch(ACK), ch(EOT)}, {ch(ACK), ""}};
            line.start();
            const std::string path = dir.file("VICTIM.TXT");
            // Xmodem is given the full path and no directory, Ymodem the directory and no name, so
            // both ways of forming the path are tried on the same planted entry.
            XmResult r = batch ? xm_receive_with(env, mode, nullptr, dir.path().c_str())
                          : xm_receive_with(env, mode, path.c_str(), nullptr);
            EXPECT_TRUE(outside_untouched(dir));
            if (c.kind == Planted::Dir) {
                EXPECT_EQ(r, kXmFileError);
                EXPECT_TRUE(is_directory(dir, "VICTIM.TXT"));
                // Holds for Xmodem too, where the directory shown has to be taken from the full
                // path.
                EXPECT_EQ(status.end_lines()[1], "Cannot write in " + dir.path());
            } else {
                EXPECT_EQ(r, kXmOk);
                EXPECT_TRUE(is_regular(dir, "VICTIM.TXT"));
                // The same two blocks are cut to the announced 228 bytes in Ymodem and keep their
                // padding in Xmodem.
                EXPECT_EQ(dir.read("VICTIM.TXT").size(), batch ? 228u : 256u);
            }
        }
    }
}
