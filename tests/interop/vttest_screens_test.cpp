// vttest (the VT100 test program) on the far end of a pty, drawn by our VT
// interpreter. Each test walks to a menu and checks the screens the way
// vttest describes them; docs/vt-conformance.md lists every screen and what
// differs.
#include <gtest/gtest.h>

#include <string>

#include "rig/rig.h"
#include "vttest_peer.h"

namespace {

constexpr const char* kReturn = "\r";

// The first row holding `text`, or 0.
int find_row(const VttestPeer& p, const std::string& text) {
    for (int r = 1; r <= 24; ++r)
        if (p.row(r).find(text) != std::string::npos) return r;
    return 0;
}

std::string trimmed(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

class Vttest : public ::testing::Test {
protected:
    void start(int vt102) {
        peer_ = std::make_unique<VttestPeer>(vt102);
        ASSERT_TRUE(peer_->started());
        peer_->settle(1000);
        ASSERT_NE(find_row(*peer_, "Enter choice number"), 0) << peer_->dump();
    }
    VttestPeer& p() { return *peer_; }
    std::unique_ptr<VttestPeer> peer_;
};

TEST_F(Vttest, CursorMovementControlsInsideSequences) {
    start(0);
    // The border of * and + is whole: writing the bottom-right corner leaves
    // the wrap pending instead of scrolling the top border away.
    p().type("1\r", 400, "unbroken bor");
    ASSERT_NE(find_row(p(), "unbroken bor"), 0) << p().dump();
    const std::string ring = "*" + std::string(78, '+') + "*";
    EXPECT_EQ(p().row(1), std::string(80, '*')) << p().dump();
    EXPECT_EQ(p().row(24), std::string(80, '*')) << p().dump();
    EXPECT_EQ(p().row(2), ring);
    EXPECT_EQ(p().row(23), ring);
    for (int r = 3; r <= 22; ++r) {
        EXPECT_EQ(p().row(r).substr(0, 2), "*+") << r;
        EXPECT_EQ(p().row(r).substr(78), "+*") << r;
    }
    // The border screen comes twice (80 and 132 columns), then autowrap:
    // left and right margins carry the letters in order, one pair a row.
    p().type(kReturn, 400, "");
    p().type(kReturn, 400, "letters in order");
    ASSERT_NE(find_row(p(), "letters in order"), 0) << p().dump();
    for (int r = 3; r <= 20; ++r) {
        const std::string row = p().row(r);
        EXPECT_EQ(row[0], 'I' + (r - 3)) << r << "\n" << p().dump();
        EXPECT_EQ(row[79], 'i' + (r - 3)) << r;
        EXPECT_EQ(trimmed(row.substr(1, 78)), "") << r;
    }
    EXPECT_EQ(trimmed(p().row(21)), "");
    for (int i = 0; i < 2; ++i) p().type(kReturn, 400, i == 1 ? "four identical" : "");
    ASSERT_NE(find_row(p(), "four identical lines"), 0) << p().dump();
    for (int r = 4; r <= 7; ++r) EXPECT_EQ(trimmed(p().row(r)), "A B C D E F G H I") << p().dump();
}

TEST_F(Vttest, ScreenFeatures) {
    start(0);
    p().type("2\r", 400, "three identical lines");
    // Wraparound: three full rows of stars, nothing between them.
    ASSERT_NE(find_row(p(), "three identical lines"), 0) << p().dump();
    for (int r = 1; r <= 3; ++r) EXPECT_EQ(p().row(r), std::string(80, '*')) << p().dump();
    EXPECT_EQ(trimmed(p().row(4)), "");

    p().type(kReturn, 400, "TAB setting");  // tab stops set and cleared
    ASSERT_NE(find_row(p(), "TAB setting/resetting"), 0) << p().dump();
    EXPECT_EQ(p().row(1), p().row(2));
    EXPECT_NE(trimmed(p().row(1)), "");

    // 80-column light and dark (twice each), soft and jump scrolling (twice
    // each); then origin mode.
    for (int i = 0; i < 9; ++i) p().type(kReturn, 400, i == 8 ? "Origin mode test" : "");
    ASSERT_NE(find_row(p(), "Origin mode test"), 0) << p().dump();
    EXPECT_EQ(trimmed(p().row(23)),
              "This line should be the one above the bottom of the screen. Push <RETURN>");
    EXPECT_EQ(trimmed(p().row(24)), "Origin mode test. This line should be at the bottom of the screen.");
    p().type(kReturn, 400, "at the top of the screen");
    EXPECT_EQ(trimmed(p().row(1)), "This line should be at the top of the screen. Push <RETURN>");
    EXPECT_EQ(trimmed(p().row(24)), "Origin mode test. This line should be at the bottom of the screen.");

    p().type(kReturn, 400, "Dark background");  // graphic rendition
    const int vanilla = find_row(p(), "vanilla");
    ASSERT_NE(vanilla, 0) << p().dump();
    const uint8_t normal = p().screen().default_attr();
    EXPECT_EQ(rig::attr_at(vanilla, 0), normal);
    EXPECT_EQ(rig::attr_at(vanilla, 39), normal | 0x08);            // bold
    EXPECT_EQ(rig::attr_at(vanilla + 2, 5), (normal & ~0x07) | 1);   // underline colour
    EXPECT_EQ(rig::attr_at(vanilla + 4, 0), normal | 0x80);          // blink
    EXPECT_EQ(rig::attr_at(vanilla + 8, 0), 0x70);                   // negative
    EXPECT_EQ(rig::attr_at(vanilla + 8, 39), 0x78);                  // bold negative

    p().type(kReturn, 400, "Light background");  // the same on a light background
    p().type(kReturn, 400, "SAVE/RESTORE");  // save and restore cursor
    ASSERT_NE(find_row(p(), "SAVE/RESTORE CURSOR"), 0) << p().dump();
    for (int r = 1; r <= 4; ++r) EXPECT_EQ(p().row(r).substr(0, 6), "AAAAA ") << p().dump();
    const int stars = find_row(p(), "stars:");
    ASSERT_NE(stars, 0);
    EXPECT_EQ(p().row(stars).substr(11, 10), std::string(10, '*'));
    EXPECT_EQ(p().row(stars).substr(59, 10), std::string(10, '*'));
    EXPECT_EQ(rig::attr_at(stars, 59), 0x70);
}

TEST_F(Vttest, SpecialGraphicsCharacterSet) {
    start(0);
    p().type("3\r", 400, "These are the installed");
    const int row = find_row(p(), "DEC Special graphics");
    ASSERT_NE(row, 0) << p().dump();
    // The lower-case row of the set: ` a b c ... ~ from column 9.
    const std::string drawn = p().row(row + 3).substr(9, 31);
    std::string want;
    for (uint8_t c = 96; c <= 126; ++c) want.push_back(static_cast<char>(vt_special_graphic(c)));
    EXPECT_EQ(drawn, want) << p().dump();
    EXPECT_EQ(p().row(row + 3).substr(47, 31), want);  // the same through G1 (SO)
}

TEST_F(Vttest, ReportsVt100) {
    start(0);
    p().type("6\r", 400, "Menu 6");
    p().type("3\r", 400, "Device Status Report 6");
    ASSERT_NE(find_row(p(), "Device Status Report 5"), 0) << p().dump();
    EXPECT_NE(find_row(p(), "means \"TERMINAL OK\""), 0) << p().dump();
    EXPECT_NE(find_row(p(), "R  -- OK"), 0) << p().dump();
    p().type(kReturn, 400, "Menu 6");
    p().type("4\r", 400, "Report is");
    EXPECT_NE(find_row(p(), "means No options (vanilla VT100)"), 0) << p().dump();
}

TEST_F(Vttest, ReportsVt102) {
    start(1);
    p().type("6\r", 400, "Menu 6");
    p().type("4\r", 400, "Report is");
    EXPECT_NE(find_row(p(), "-- means VT102"), 0) << p().dump();
}

TEST_F(Vttest, Vt52Mode) {
    start(0);
    p().type("7\r", 400, "centered");
    ASSERT_NE(find_row(p(), "centered"), 0) << p().dump();
    EXPECT_EQ(p().row(1).substr(9, 61), std::string(61, '*'));
    EXPECT_EQ(p().row(24).substr(9, 61), std::string(61, '*'));
    for (int r = 2; r <= 23; ++r) {
        EXPECT_EQ(p().row(r).substr(9, 2), "*!") << r;
        EXPECT_EQ(p().row(r).substr(68, 2), "!*") << r;
    }
    p().type(kReturn, 400, "special graphics");  // character sets in VT52 mode
    p().type(kReturn, 400, "IDENTIFY");  // identify
    EXPECT_NE(find_row(p(), "-- OK (means VT100 emulating VT52)"), 0) << p().dump();
    p().type(kReturn, 400, "Enter choice");
    EXPECT_TRUE(p().vt().ansi());  // vttest switched back with ESC <
}

TEST_F(Vttest, Vt102InsertDeleteCharacterAndLine) {
    start(1);
    p().type("8\r", 400, "accordion");  // lines inserted and deleted in a region
    ASSERT_NE(find_row(p(), "Screen accordion test"), 0) << p().dump();
    p().type(kReturn, 400, "Top line");
    const int text = find_row(p(), "Top line: A's, bottom line: X's");
    ASSERT_NE(text, 0) << p().dump();
    // Every line of the region went with the deletes; only the text is left.
    for (int r = text + 1; r <= 23; ++r) EXPECT_EQ(trimmed(p().row(r)), "") << r << "\n" << p().dump();
    EXPECT_EQ(p().row(1), std::string(80, 'A')) << p().dump();
    EXPECT_EQ(p().row(24), std::string(80, 'X')) << p().dump();

    p().type(kReturn, 400, "Insert Mode");  // B pushed to the right margin by 78 stars
    ASSERT_NE(find_row(p(), "Test of 'Insert Mode'"), 0) << p().dump();
    EXPECT_EQ(p().row(1), "A" + std::string(78, '*') + "B") << p().dump();

    p().type(kReturn, 400, "Delete Character");  // 78 deleted after the first column
    ASSERT_NE(find_row(p(), "Test of 'Delete Character'"), 0) << p().dump();
    EXPECT_EQ(p().row(1), "AB" + std::string(78, ' ')) << p().dump();

    p().type(kReturn, 400, "staggered");  // DCH by a growing count: the right column staggered
    ASSERT_NE(find_row(p(), "staggered"), 0) << p().dump();
    for (int r = 6; r <= 22; ++r)
        EXPECT_EQ(trimmed(p().row(r)).size(), trimmed(p().row(r - 1)).size() - 1) << r << "\n"
                                                                                  << p().dump();
}

}  // namespace
