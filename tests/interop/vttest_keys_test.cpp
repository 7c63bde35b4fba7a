// Our terminal keys typed into vttest's keyboard tests: vttest names each
// key it receives, in every cursor-key and keypad mode it sets.
#include <gtest/gtest.h>

#include <string>

#include "vttest_peer.h"

namespace {

struct Key {
    uint8_t scan;
    const char* name;  // how vttest names what it received
};

// The report row under the keyboard picture, with what was just received.
std::string report(const VttestPeer& p) { return p.row(23); }

TEST(VttestKeys, CursorKeysInEveryMode) {
    VttestPeer p(0);
    ASSERT_TRUE(p.started());
    p.settle(1000);
    p.type("5\r", 400, "Menu 5");
    p.type("4\r", 400, "Press each cursor key");
    const Key keys[] = {{72, "(Up arrow key)"},
                        {80, "(Down arrow key)"},
                        {75, "(Left arrow key)"},
                        {77, "(Right arrow key)"}};
    const char* modes[] = {"<ANSI / Cursor key mode RESET>", "<ANSI / Cursor key mode SET>",
                           "<VT52 Mode>"};
    for (const char* mode : modes) {
        ASSERT_TRUE(p.on_screen(mode)) << p.dump();
        for (const Key& k : keys) {
            p.press(k.scan, 30, k.name);
            EXPECT_NE(report(p).find(k.name), std::string::npos) << mode << "\n" << p.dump();
        }
        p.type("\t", 30, mode == modes[2] ? "Push <RETURN>" : "<9>");
    }
}

// One vttest per keypad mode, so the modes run side by side.
class VttestKeypad : public ::testing::TestWithParam<int> {};

TEST_P(VttestKeypad, KeypadAndPfKeys) {
    const char* modes[] = {"<ANSI Numeric mode>", "<ANSI Application mode>",
                           "<VT52 Numeric mode>", "<VT52 Application mode>"};
    const int mode = GetParam();
    VttestPeer p(0);
    ASSERT_TRUE(p.started());
    p.settle(1000);
    p.type("5\r", 400, "Menu 5");
    p.type("5\r", 400, modes[0]);
    for (int i = 1; i <= mode; ++i) p.type("\t", 30, modes[i]);
    ASSERT_TRUE(p.on_screen(modes[mode])) << p.dump();
    // vttest takes a good part of a second a key, so each mode gets a sample
    // of every kind; the unit tests have the whole table.
    const Key keys[] = {
        {104, "(PF1 key)"},       {107, "(PF4 key)"},   {129, "(Numeric 0 key)"},
        {124, "(Numeric 5 key)"}, {128, "(Numeric 9 key)"}, {130, "(Minus key)"},
        {30, "(Comma key)"},      {45, "(Point key)"},  {131, "(ENTER key)"},
    };
    for (const Key& k : keys) {
        p.press(k.scan, 30, k.name);
        EXPECT_NE(report(p).find(k.name), std::string::npos) << modes[mode] << "\n" << p.dump();
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, VttestKeypad, ::testing::Range(0, 4));

}  // namespace
