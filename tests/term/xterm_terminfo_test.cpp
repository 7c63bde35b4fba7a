// Every string capability of the xterm-256color terminfo entry, expanded
// as a program would send it, through the Xterm emulation and libvterm,
// compared cell by cell; every key capability against what our keys send.
#include <map>
#include <set>

#include "platform/keys.h"
#include "terminfo_caps.h"
#include "xterm_fixture.h"

namespace {

using termtest::show;

// What the walk leaves out, and why (docs/vt-conformance.md lists them).
const std::map<std::string, std::string> kLeftOut = {
    {"acsc", "a table of characters, not a sequence: the line drawing set is read through smacs"},
    {"mc5", "printer controller on: what follows goes to the printer, not to the screen"},
    {"smglp", "left and right margins (DECLRMM, DECSLRM) are not kept"},
    {"smglr", "left and right margins (DECLRMM, DECSLRM) are not kept"},
    {"smgrp", "left and right margins (DECLRMM, DECSLRM) are not kept"},
    {"mgc", "left and right margins (DECLRMM, DECSLRM) are not kept"},
    {"u6", "the format of a reply (CPR), not a sequence the terminal is sent"},
    {"u8", "the format of a reply (DA), not a sequence the terminal is sent"},
};

const std::string kText =
    "\x1b[H0123456789abcdefghij\r\nABCDEFGHIJKLMNOPQRST\r\nklmnopqrstuvwxyz\r\n"
    "line four\r\nline five\r\nline six\x1b[4;6H";

// The parameter sets each capability is sent with.
std::vector<std::vector<int>> params_of(const std::string& name) {
    if (name == "rep") return {{'A', 4}, {'z', 1}};
    if (name == "csr") return {{1, 4}, {2, 22}};
    if (name == "cup") return {{5, 10}, {0, 0}, {23, 79}};
    if (name == "setaf" || name == "setab") return {{3}, {12}, {200}, {255}};
    if (name == "initc") return {{1, 500, 250, 1000}};
    if (name == "sgr") return {{0, 1, 0, 1, 0, 1, 0, 0, 0}, {1, 0, 1, 0, 1, 0, 1, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0, 1}};
    return {{3}, {1}, {30}};
}

class XtermTerminfo : public termtest::XtermBeside {};

TEST_F(XtermTerminfo, EveryStringCapabilityAsLibvtermShowsIt) {
    const auto caps = termtest::terminfo_strings("xterm-256color");
    ASSERT_GT(caps.size(), 100u) << "infocmp -1 xterm-256color gave too little";
    int walked = 0;
    for (const auto& cap : caps) {
        if (cap.name[0] == 'k' || kLeftOut.count(cap.name)) continue;
        for (const auto& ps : params_of(cap.name)) {
            int p[9] = {};
            for (size_t i = 0; i < ps.size() && i < 9; ++i) p[i] = ps[i];
            const std::string bytes = termtest::terminfo_expand(cap.value, p);
            SCOPED_TRACE(cap.name + " " + show(bytes));
            start();
            both(kText);
            both(bytes);
            both("Z\x1b[B");  // the cursor's place written, and a move after it
            EXPECT_EQ(differences(), "");
        }
        ++walked;
    }
    EXPECT_GT(walked, 60);
}

TEST_F(XtermTerminfo, RepliesAreWhatTheEntrySays) {
    // u7 asks for the cursor, u6 is the answer's form; u9 asks DA, u8 is its form.
    std::map<std::string, std::string> cap;
    for (const auto& c : termtest::terminfo_strings("xterm-256color")) cap[c.name] = c.value;
    ASSERT_TRUE(cap.count("u7") && cap.count("u9"));
    both("\x1b[7;9H");
    both(cap["u7"]);
    // u6's numbers come without %p: tiparm hands them out last first.
    const int at[9] = {8, 6};
    EXPECT_EQ(host.replies, termtest::terminfo_expand(cap["u6"], at));
    host.replies.clear();
    both(cap["u9"]);
    ASSERT_GE(host.replies.size(), 4u);
    EXPECT_EQ(host.replies.substr(0, 3), "\x1b[?");
    EXPECT_EQ(host.replies.back(), 'c');
    EXPECT_EQ(host.replies.find_first_not_of("0123456789;", 3), host.replies.size() - 1);
}

TEST_F(XtermTerminfo, EveryKeyCapabilityIsWhatOurKeySends) {
    namespace sc = platform::scan;
    constexpr uint8_t kS = platform::kShiftLeft;
    struct Key {
        uint8_t scan, shift;
    };
    const std::map<std::string, Key> keys = {
        {"kcuu1", {sc::Up, 0}},      {"kcud1", {sc::Down, 0}},     {"kcuf1", {sc::Right, 0}},
        {"kcub1", {sc::Left, 0}},    {"khome", {sc::Home, 0}},     {"kend", {sc::End, 0}},
        {"kich1", {sc::Ins, 0}},     {"kdch1", {sc::Del, 0}},      {"kpp", {sc::PgUp, 0}},
        {"knp", {sc::PgDn, 0}},      {"kcbt", {sc::Tab, kS}},      {"kf11", {sc::F11, 0}},
        {"kf1", {sc::AltF1, 0}},     {"kf2", {sc::AltF1 + 1, 0}},  {"kf3", {sc::AltF1 + 2, 0}},
        {"kf4", {sc::AltF1 + 3, 0}}, {"kent", {sc::AltEquals, 0}}, {"kri", {sc::Up, kS}},
        {"kind", {sc::Down, kS}},    {"kLFT", {sc::Left, kS}},     {"kRIT", {sc::Right, kS}},
        {"kHOM", {sc::Home, kS}},    {"kEND", {sc::End, kS}},      {"kIC", {sc::Ins, kS}},
        {"kDC", {sc::Del, kS}},      {"kPRV", {sc::PgUp, kS}},     {"kNXT", {sc::PgDn, kS}},
        {"ka1", {sc::Alt1 + 6, 0}},  {"ka3", {sc::Alt1 + 8, 0}},   {"kb2", {sc::Alt1 + 4, 0}},
        {"kc1", {sc::Alt1, 0}},      {"kc3", {sc::Alt1 + 2, 0}},
    };
    // Keys the entry has that ours do not send, and why.
    const std::set<std::string> others = {
        "kbs",    // Backspace: the main loop's BS or DEL (Backspace sends DEL)
        "kbeg",   // the keypad's centre: Alt-5 is the DEC keypad's 5
        "kmous",  // the prefix of a mouse report (the mouse tests)
        "kf5", "kf6", "kf7", "kf8", "kf9", "kf10",  // the macro keys
        "kf12",   // the menu bar
    };
    both("\x1b[?1h\x1b=");  // smkx: the entry's keys are those of keypad transmit mode
    int checked = 0;
    for (const auto& c : termtest::terminfo_strings("xterm-256color")) {
        if (c.name[0] != 'k') continue;
        const auto k = keys.find(c.name);
        if (k == keys.end()) {
            const bool modified_f = c.name.size() > 3 && c.name.rfind("kf", 0) == 0 && std::stoi(c.name.substr(2)) >= 13;
            EXPECT_TRUE(modified_f || others.count(c.name)) << c.name << " is neither sent nor left out";
            continue;
        }
        SCOPED_TRACE(c.name);
        host.replies.clear();
        EXPECT_EQ(vt->key(k->second.scan, k->second.shift), 0);
        EXPECT_EQ(show(host.replies), show(c.value));
        ++checked;
    }
    EXPECT_EQ(checked, static_cast<int>(keys.size()));
}

}  // namespace
