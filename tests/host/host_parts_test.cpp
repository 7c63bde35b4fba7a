// The parts of host mode that need no caller: the CONNECT matcher and its
// speed, the listing's lines, the protocol menu from the transfer table, the
// jail's file store, the chat editor's keys.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "host/chat_editor.h"
#include "host/connect_match.h"
#include "host/host_commands.h"
#include "host/host_files.h"
#include "host/host_transfer.h"
#include "rig/rig.h"
#include "rig/tempdir.h"
#include "xfer/xfer_env.h"

namespace {

// Runs host-mode pieces directly on made-up input and compares exact results. Several tests walk a
// table of inputs and expected values, naming the row in the failure message. The file-store tests
// share a fixture that builds a root directory with one file in it and a link leading out of it,
// then call HostFiles on that root. The chat tests describe keystrokes as data: small builders
// make ChatKey lists, chat_cases pairs each list with its outcome, and one loop replays every list
// on a new editor while adding up what was sent and the beeps.
TEST(ConnectMatch, FindsConnectAnywhereAndRestartsOnAMismatch) {
    struct Case {
        std::string bytes;
        int matched_at;  // index of the byte that completed it, -1 none
    };
    // The index counts from 0 over all bytes, control characters included: in the RING row,
    // CONNECT starts at 10 and its T is byte 16. In CONNCONNECT the second C breaks the first
    // attempt but must count as the start of a new one, which completes at 10. Case matters, and a
    // space inside the word spoils it.
    const Case cases[] = {
        {"CONNECT", 6}, {"\r\nRING\r\n\r\nCONNECT 9600", 16}, {"CONNCONNECT", 10},
        {"CCONNECT", 7}, {"CONNEC T", -1},  {"connect", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        ConnectMatcher m;
        int at = -1;
        for (size_t i = 0; i < c.bytes.size() && at < 0; ++i)
            if (m.feed(static_cast<uint8_t>(c.bytes[i]))) at = static_cast<int>(i);
        EXPECT_EQ(at, c.matched_at);
    }
}

TEST(ConnectMatch, TheSpeedOfTheConnectLine) {
    // Each string is what follows the word CONNECT. The result is the speed divided by 100, so
    // 115200 gives 1152, and digits end at the first other character, as in 9600/ARQ. Without a
    // number the result is 3, the same as for 300.
    const std::pair<std::string, int> cases[] = {
        {"", 3}, {"\r", 3}, {" 2400", 24}, {" 9600/ARQ", 96}, {" 115200", 1152}, {" 300", 3}, {" x", 3},
    };
    for (const auto& [rest, speed] : cases) EXPECT_EQ(host_connect_speed(rest), speed) << rest;
}

TEST(HostList, EntryLines) {
    HostListEntry f{"A.TXT", false, 10, 2001, 3, 5, 13, 7};
    // The year is printed as years since 1900, so 2001 becomes 101 and takes three digits. Hour 13
    // becomes 1 pm.
    EXPECT_EQ(host_list_line(f), "  A.TXT              10   3-05-101   1:07 pm\r\n");
    f.year = 1991;
    // Hours 0 and 12 are the edges of the 12-hour clock: both print as 12, the first am and the
    // second pm.
    f.hour = 0;
    f.minute = 5;
    EXPECT_EQ(host_list_line(f), "  A.TXT              10   3-05-91  12:05 am\r\n");
    f.hour = 12;
    f.minute = 0;
    EXPECT_EQ(host_list_line(f), "  A.TXT              10   3-05-91  12:00 pm\r\n");
    HostListEntry d{"SUB", true};
    EXPECT_EQ(host_list_line(d), "  SUB          <DIR>\r\n");
}

TEST(HostProtocols, TheMenuComesFromTheTransferTable) {
    rig::reset();
    std::vector<std::string> labels;
    for (const HostProtocol& p : host_protocols()) labels.push_back(p.label);
    const std::vector<std::string> expected = {"Ascii",  "Xmodem",   "Xmodem CRC",        "Xmodem 1K",
                                               "Ymodem", "Ymodem-G", "Zmodem",    "Kermit/SuperKermit"};
    EXPECT_EQ(labels, expected);  // B+ (the host drives it) is not offered
}

class HostFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        rig::reset();
        mkdir((dir.path() + "/root").c_str(), 0755);
        // Resolved only after mkdir, because realpath fails on a missing path and real() would
        // then return the path unresolved.
        root = real(dir.path() + "/root");
        dir.write("root/OLD.TXT", "old");
        dir.write("secret.txt", "outside");
        // The link's own name lies inside the root while its target lies outside, so a check on
        // the path text alone would let it through.
        symlink((dir.path() + "/secret.txt").c_str(), (root + "/LINK").c_str());
    }
    static std::string real(const std::string& p) {
        char buf[4096];
        return realpath(p.c_str(), buf) ? buf : p;
    }
    rig::TempDir dir;
    std::string root;
};

TEST_F(HostFilesTest, ATakenNameGetsANumberedOneAndTheOldFileStays) {
    HostFiles files(xfer_disk_files(), root);
    // Both rounds ask for the same taken name. The second finds OLD-1.TXT taken as well and moves
    // on to OLD-2.TXT.
    for (int i = 0; i < 2; ++i) {
        auto f = files.create(root + "/OLD.TXT");
        ASSERT_NE(f, nullptr);
        f->write(reinterpret_cast<const uint8_t*>("new"), 3);
        f->close();
    }
    EXPECT_EQ(dir.read("root/OLD.TXT"), "old");
    EXPECT_EQ(dir.read("root/OLD-1.TXT"), "new");
    EXPECT_EQ(dir.read("root/OLD-2.TXT"), "new");
    // Pairs of requested and given name, without the directory, in the order the files were
    // created.
    const std::vector<std::pair<std::string, std::string>> renamed = {{"OLD.TXT", "OLD-1.TXT"},
                                                                       {"OLD.TXT", "OLD-2.TXT"}};
    EXPECT_EQ(files.renamed, renamed);
    // With no extension the number goes at the end; otherwise it goes before the dot, as in
    // OLD-1.TXT.
    EXPECT_EQ(host_numbered_name("NONAME", 3), "NONAME-3");
}

TEST_F(HostFilesTest, NothingOutsideTheRootIsReadCreatedOrRemoved) {
    HostFiles files(xfer_disk_files(), root);
    long size = 0;
    EXPECT_EQ(files.open_read(root + "/LINK", &size), nullptr);
    // This path begins with the root's own text yet leads out of it through the parent directory.
    EXPECT_EQ(files.open_read(root + "/../secret.txt", &size), nullptr);
    // Shows that the refusals above come from where the paths lead, not from a store that refuses
    // everything.
    EXPECT_NE(files.open_read(root + "/OLD.TXT", &size), nullptr);
    EXPECT_EQ(files.create(dir.path() + "/new.txt"), nullptr);
    EXPECT_EQ(files.create(root + "/../new.txt"), nullptr);
    EXPECT_EQ(files.remove(root + "/OLD.TXT"), -1);  // not one it created
    EXPECT_EQ(dir.read("root/OLD.TXT"), "old");
    EXPECT_EQ(dir.read("secret.txt"), "outside");
}

TEST(HostNames, PlainNamesOnly) {
    for (const char* bad : {"", ".", "..", "a/b", "C:X", "a\\b", "/etc"}) EXPECT_FALSE(host_plain_name(bad)) << bad;
    // A leading dot is allowed; only the bare names of one or two dots are refused.
    for (const char* good : {"A.TXT", "readme", ".hidden"}) EXPECT_TRUE(host_plain_name(good)) << good;
}

// A chat key: a character (shift for Shift+Enter), or one of the
// extended keys.
struct ChatKey {
    enum Kind { Char, Left, Right, Del, Ins } kind = Char;
    unsigned char c = 0;
    bool shift = false;
};
ChatKey k(char c) { return {ChatKey::Char, static_cast<unsigned char>(c)}; }
// Code 13 with shift puts a line break in the message; without shift it sends the message.
ChatKey shift_enter() { return {ChatKey::Char, 13, true}; }
ChatKey left() { return {ChatKey::Left}; }
ChatKey right() { return {ChatKey::Right}; }
ChatKey del() { return {ChatKey::Del}; }
ChatKey ins() { return {ChatKey::Ins}; }
std::vector<ChatKey> typed(const std::string& s) {
    std::vector<ChatKey> v;
    for (char c : s) v.push_back(k(c));
    return v;
}

struct ChatCase {
    const char* name;
    std::vector<ChatKey> keys;
    std::string text;  // the message after
    // An index into text that counts CR and LF separately, so after a, a line break and b it is 4.
    int cursor;
    std::string sent;  // everything sent
    int beeps;
};

std::vector<ChatCase> chat_cases() {
    auto join = [](std::vector<ChatKey> a, const std::vector<ChatKey>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    // In the overwrite row, two Lefts move the cursor from 3 to 1, X replaces b, and the cursor
    // ends at 2. In the line break row it goes from 4 to 3, then over CR and LF together to 1.
    // Recall after typing HE keeps those two characters and takes the previous message from index
    // 2 on, giving HEllo with its CR LF and the cursor at the end, 7.
    return {
        {"Enter sends the message with CR LF", typed("hi\r"), "", 0, "hi\r\n", 0},
        {"overwrite at the cursor", join(typed("abc"), {left(), left(), k('X')}), "aXc", 2, "", 0},
        {"insert at the cursor", join(typed("abc"), {left(), ins(), k('X')}), "abXc", 3, "", 0},
        {"Backspace at the start beeps", {k(8)}, "", 0, "", 1},
        {"Left at the start, Right at the end beep", join(typed("a"), {right(), left(), left()}), "a", 0, "", 2},
        {"Backspace over a line break takes CR and LF", join(typed("a"), {shift_enter(), k(8)}), "a", 1, "", 0},
        {"a line break is one step", join(typed("a"), {shift_enter(), k('b'), left(), left()}), "a\r\nb", 1, "", 0},
        {"Del takes a line break whole", join(typed("a"), {shift_enter(), left(), del()}), "a", 1, "", 0},
        {"Del at the end beeps", join(typed("a"), {del()}), "a", 1, "", 1},
        {"tilde sends up to the cursor", join(typed("abcd"), {left(), left(), k('~'), k('\r')}), "", 0,
         "abcd\r\n", 0},
        {"Ctrl-C, Ctrl-Q, Ctrl-S go at once", join(typed("a"), {k(3), k(17), k(19)}), "a", 1, "\x03\x11\x13", 0},
        {"recall the previous message", join(typed("hello\r"), {k('|')}), "hello\r\n", 7, "hello\r\n", 0},
        {"recall from the cursor's place", join(typed("hello\rHE"), {k('|')}), "HEllo\r\n", 7, "hello\r\n", 0},
    };
}

TEST(ChatEditorKeys, Table) {
    for (const ChatCase& c : chat_cases()) {
        SCOPED_TRACE(c.name);
        ChatEditor e;
        std::string sent;
        int beeps = 0;
        for (const ChatKey& key : c.keys) {
            // Made anew for each key, since Ins assigns nothing to it and would otherwise add the
            // previous key's text and beep a second time.
            ChatEditor::Effect fx;
            switch (key.kind) {
                case ChatKey::Char: fx = e.key(key.c, key.shift); break;
                case ChatKey::Left: fx = e.left(); break;
                case ChatKey::Right: fx = e.right(); break;
                case ChatKey::Del: fx = e.del(); break;
                case ChatKey::Ins: e.toggle_insert(); break;
            }
            sent += fx.send;
            beeps += fx.beep ? 1 : 0;
        }
        EXPECT_EQ(e.text(), c.text);
        EXPECT_EQ(e.cursor(), c.cursor);
        EXPECT_EQ(sent, c.sent);
        EXPECT_EQ(beeps, c.beeps);
    }
}

TEST(ChatEditorKeys, A319CharacterMessageTakesNoMore) {
    ChatEditor e;
    for (int i = 0; i < 319; ++i) EXPECT_FALSE(e.key('x', false).beep);
    EXPECT_TRUE(e.key('y', false).beep);
    EXPECT_TRUE(e.key(13, true).beep);  // nor a line break
    // The refused keys must leave the text as it was.
    EXPECT_EQ(e.text().size(), 319u);
    EXPECT_EQ(e.key(13, false).send.size(), 321u);  // Enter still sends, with its CR LF
}

}  // namespace
