// The scripts shipped in data/, each against a host that answers them as
// the service did (or as a BBS and a serial console do today).
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "script/commands.h"
#include "script_fixture.h"
#include "settings/setup.h"

namespace {

using scripttest::ScriptProgram;
using Dialogue = std::vector<std::pair<std::string, std::string>>;

// The host answers each text the program sends, in order; what is left of
// the dialogue.
std::shared_ptr<Dialogue> host(serial::MemoryFar& far, Dialogue dialogue) {
    // The steps are shared between the callback and the caller, which can thus see what the script
    // never got to.
    auto heard = std::make_shared<std::string>();
    auto steps = std::make_shared<Dialogue>(std::move(dialogue));
    far.on_byte([&far, heard, steps](uint8_t b) {
        heard->push_back(static_cast<char>(b));
        // The awaited text may stand anywhere in what was heard since the last reply, so extra
        // bytes before it do not upset the host.
        if (steps->empty() || heard->find(steps->front().first) == std::string::npos) return;
        const std::string reply = steps->front().second;
        steps->erase(steps->begin());
        heard->clear();
        far.after(200, [&far, reply] { far.send(reply); });
    });
    return steps;
}

const std::string kConnect = "\r\nCONNECT 2400\r\n";

// Each pair of the dialogue is a text to wait for and the host's reply to it. The secret may come
// after the last reply, where no step would notice it, so it is checked apart.
struct Shipped {
    const char* file;
    Dialogue dialogue;
    std::string secret;  // the password it must send
};

// cstel.srp wakes the network with two CRs and cstel24.srp with @ and CR; the two dowtel scripts
// differ in the same way. console.srp has no dialling step and goes on past the password to run a
// command.
const Shipped kShipped[] = {
    {"cs.srp", {{"ATDT5550001\r", kConnect}, {"\x03", "User ID: "}, {"70000,1\r", "Password: "}}, "cispw\r"},
    {"cstel.srp",
     {{"ATDT5550003\r", kConnect}, {"\r\r", "TERMINAL="}, {"D1\r", "\r\n@"}, {"C 202202\r", "User ID: "},
      {"70000,1\r", "Password: "}},
     "cispw\r"},
    {"cstel24.srp",
     {{"ATDT5550003\r", kConnect}, {"@\r", "TERMINAL="}, {"D1\r", "\r\n@"}, {"C 202202\r", "User ID: "},
      {"70000,1\r", "Password: "}},
     "cispw\r"},
    {"cstym.srp",
     {{"ATDT5550004\r", kConnect}, {"a", "please log in: "}, {"CPS\r", "User ID: "}, {"70000,1\r", "Password: "}},
     "cispw\r"},
    {"dowtel.srp",
     {{"ATDT5550003\r", kConnect}, {"\r\r", "TERMINAL="}, {"D1\r", "\r\n@"}, {"C DOW\r", "WHAT SERVICE PLEASE????"},
      {"DJNS\r", "ENTER PASSWORD"}},
     "djpw\r"},
    {"dowtel24.srp",
     {{"ATDT5550003\r", kConnect}, {"@\r", "TERMINAL="}, {"D1\r", "\r\n@"}, {"C DOW\r", "WHAT SERVICE PLEASE????"},
      {"DJNS\r", "ENTER PASSWORD"}},
     "djpw\r"},
    {"dowtym.srp",
     {{"ATDT5550004\r", kConnect}, {"a", "please log in: "}, {"DOW1;;\r", "WHAT SERVICE PLEASE????"},
      {"DJNS\r", "ENTER PASSWORD"}},
     "djpw\r"},
    {"genie.srp", {{"ATDT5550002\r", kConnect}, {"HHH", "U#="}}, "me,gpw\r"},
    {"bbs.srp", {{"ATDT5550199\r", kConnect + "Welcome to the BBS\r\nYour name: "}, {"70000,1\r", "Password: "}},
     "cispw\r"},
    {"console.srp", {{"\r", "\r\nboard login: "}, {"70000,1\r", "Password: "}, {"cispw\r", "\r\n$ "},
                     {"uname -a\r", "Linux board\r\n$ "}},
     "cispw\r"},
};

template <size_t N>
void set(char (&field)[N], const char* text) {
    std::snprintf(field, N, "%s", text);
}

TEST_F(ScriptProgram, TheShippedScriptsLogOn) {
    setup_block& l = live();
    set(l.dial_prefix, "ATDT");
    l.redial_on_busy = 0;
    set(l.net_compunet, "5550001");
    set(l.net_genie, "5550002");
    set(l.net_telenet, "5550003");
    set(l.net_tymnet, "5550004");
    set(l.cis_account, "70000,1");
    set(l.cis_password, "cispw");
    set(l.dj_password, "djpw");
    set(l.genie_user_id, "me");
    set(l.genie_password, "gpw");
    for (const Shipped& s : kShipped) {
        SCOPED_TRACE(s.file);
        boxes.clear();
        program.sent();
        auto left = host(far(), s.dialogue);
        // KX_SOURCE_DIR is a string set by the build, so the scripts run straight from the source
        // tree.
        EXPECT_EQ(script_run((std::string(KX_SOURCE_DIR) + "/data/" + s.file).c_str()), 1);
        // What follows << is evaluated only when the check fails, so front() is not called on an
        // empty list; the same holds for the dialogue below.
        EXPECT_TRUE(boxes.empty()) << boxes.front();
        EXPECT_TRUE(left->empty()) << "the host still waits for " << left->front().first;
        const std::string sent = program.sent();
        EXPECT_NE(sent.find(s.secret), std::string::npos);
        const std::string screen = [] {
            std::string all;
            // Row 0 is left out because it holds the status line.
            for (int r = 1; r < 25; ++r) all += rig::row_text(r);
            return all;
        }();
        // cispw, djpw and gpw all end in pw, so one search covers the three passwords.
        EXPECT_EQ(screen.find("pw"), std::string::npos) << "no password on screen";
        far().on_byte(nullptr);
    }
}

TEST(ShippedScripts, AreScriptsOfAtMost100LinesOf80CharactersEndingInALineBreak) {
    for (const Shipped& s : kShipped) {
        SCOPED_TRACE(s.file);
        FILE* f = std::fopen((std::string(KX_SOURCE_DIR) + "/data/" + s.file).c_str(), "rb");
        ASSERT_NE(f, nullptr);
        std::string bytes;
        // c is an int so that EOF stays distinct from a 0xff byte.
        for (int c; (c = std::fgetc(f)) != EOF;) bytes.push_back(static_cast<char>(c));
        std::fclose(f);
        ASSERT_FALSE(bytes.empty());
        EXPECT_EQ(bytes.back(), '\n');
        int lines = 0;
        size_t start = 0;
        // nl - start is the line's length without its newline, and start then moves past that
        // newline. For "ab\n" nl is 2, the length 2 and lines becomes 1. A tail without a newline
        // would go uncounted, hence the check of the last byte above.
        for (size_t nl; (nl = bytes.find('\n', start)) != std::string::npos; start = nl + 1, ++lines)
            EXPECT_LE(nl - start, 80u);
        EXPECT_LE(lines, 100);
    }
}

}  // namespace

namespace {

// The help's Run Script topic (what Run Script's Help button shows) names
// every command of the table.
TEST(ScriptHelp, RunScriptListsEveryCommand) {
    FILE* f = std::fopen((std::string(KX_SOURCE_DIR) + "/data/help.dat").c_str(), "rb");
    ASSERT_NE(f, nullptr);
    std::string dat;
    for (int c; (c = std::fgetc(f)) != EOF;) dat.push_back(static_cast<char>(c));
    std::fclose(f);
    // The newlines on both sides make this match a whole line and not a mention within the text.
    const size_t at = dat.find("\n%Run Script\n");
    ASSERT_NE(at, std::string::npos);
    // The topic ends at its .end line; without one, substr would take the rest of the file.
    const std::string topic = dat.substr(at, dat.find("\n.end\n", at) - at);
    // The newline before the name asks for it at the start of a line, so a mention inside a
    // sentence does not count.
    for (const ScriptCommand& c : script_commands()) EXPECT_NE(topic.find("\n" + std::string(c.name)), std::string::npos) << c.name;
    EXPECT_NE(topic.find("_Example"), std::string::npos);
}

}  // namespace
