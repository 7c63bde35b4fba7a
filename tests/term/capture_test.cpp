// Capture of received text to a file.
#include "term/capture.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "rig/tempdir.h"

namespace {

// The cast keeps bytes above 127 positive where char is signed: 0xEF arrives as 239.
void feed(const std::string& s) {
    for (char c : s) cap_putc(static_cast<uint8_t>(c));
}

// The file is read only after cap_close, because the last piece of text may still be waiting in
// memory.
std::string capture(const std::string& received) {
    rig::TempDir dir;
    EXPECT_TRUE(cap_open(dir.file("cap.txt")));
    feed(received);
    cap_close();
    return dir.read("cap.txt");
}

TEST(Capture, WritesReceivedTextAsDosLines) {
    struct Case {
        std::string in, out;
    };
    const Case cases[] = {
        {"login: \r\nWelcome\r\n", "login: \r\nWelcome\r\n"},
        {"LF first\n\r", "\r\nLF first"},  // newline before the text
        {"abc\x08\x08z\r\n", "az\r\n"},
        {"\x08\x08x\r\n", "x\r\n"},                          // nothing to drop
        {"\x1b[1;33mgold\x1b[0m\r\n", "[1;33mgold[0m\r\n"},  // ESC itself never
        {"na\x8bve \x07\x0c\x1a"
         "ok\r\n",
         "na\xc3\xafve ok\r\n"},  // CP437 as UTF-8, controls dropped
        {"\xda\xc4\xbf\r\n", "\xe2\x94\x8c\xe2\x94\x80\xe2\x94\x90\r\n"},  // a box frame
        {"\x82\x82\x08x\r\n", "\xc3\xa9x\r\n"},  // BS drops the whole character
        {std::string(85, 'x') + "\r\n", std::string(85, 'x') + "\r\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(capture(c.in), c.out) << c.in;
}

TEST(Capture, WritesIn80CharacterPiecesWithoutBreaks) {
    rig::TempDir dir;
    ASSERT_TRUE(cap_open(dir.file("cap.txt")));
    // 170 characters make two full pieces of 80, with 10 left waiting.
    feed(std::string(170, 'q'));
    EXPECT_EQ(dir.read("cap.txt"), std::string(160, 'q'));  // two pieces on disk already
    cap_close();                                            // the rest at close
    EXPECT_EQ(dir.read("cap.txt"), std::string(170, 'q'));
}

// 80 characters to a piece, however many bytes each takes.
TEST(Capture, CountsCharactersNotBytes) {
    rig::TempDir dir;
    ASSERT_TRUE(cap_open(dir.file("cap.txt")));
    feed(std::string(81, '\xc4'));
    std::string piece;
    for (int i = 0; i < 80; ++i) piece += "\xe2\x94\x80";
    EXPECT_EQ(dir.read("cap.txt"), piece);
    cap_put_raw("\xe2\x82\xac");  // a UTF-8 host's own bytes
    cap_close();
    EXPECT_EQ(dir.read("cap.txt"), piece + "\xe2\x94\x80\xe2\x82\xac");
}

TEST(Capture, FileThatCannotBeCreatedLeavesCaptureOff) {
    rig::TempDir dir;
    // A plain file used as a directory makes the open fail for root too.
    dir.write("plain", "");
    EXPECT_FALSE(cap_open(dir.file("plain/cap.txt")));
    EXPECT_FALSE(cap_is_on());
    feed("ignored\r\n");  // no crash, nothing anywhere
    mkdir(dir.file("ro").c_str(), 0500);
    if (geteuid() != 0) {
        EXPECT_FALSE(cap_open(dir.file("ro/cap.txt")));
        EXPECT_FALSE(cap_is_on());
    }
}

int stopped_notices = 0;
void stopped() { ++stopped_notices; }

TEST(Capture, FullDiskEndsCaptureKeepingWhatWasWritten) {
    struct stat st {};
    if (stat("/dev/full", &st) != 0) GTEST_SKIP() << "no /dev/full";
    cap_set_stopped_notice(stopped);
    stopped_notices = 0;
    ASSERT_TRUE(cap_open("/dev/full"));
    feed("text\r\n");
    EXPECT_FALSE(cap_is_on());
    EXPECT_EQ(stopped_notices, 1);  // the check mark goes off
    feed("more\r\n");  // silently ignored
    cap_set_stopped_notice(nullptr);
}

}  // namespace
