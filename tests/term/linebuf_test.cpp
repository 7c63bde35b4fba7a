// Line buffer ring and printer echo.
#include "term/linebuf.h"

#include <gtest/gtest.h>

#include <string>

#include "settings/setup.h"
#include "platform/printer.h"
#include "rig/tempdir.h"
#include "term/printer_echo.h"

namespace {

void feed(const std::string& s) {
    for (char c : s) lb_addc(static_cast<uint8_t>(c));
}

// Reads line v, where 199 is the line being filled and lower numbers are older. n starts at -1 so
// that a length left unset fails the check.
std::string view(int v) {
    int n = -1;
    const char* t = lb_line_text(v, &n);
    EXPECT_EQ(static_cast<int>(std::string(t).size()), n);
    return t;
}

TEST(LineBuffer, StartsFullOfEmptyLinesWithTheCurrentOneLast) {
    lb_init();
    EXPECT_EQ(lb_used(), 200);
    EXPECT_EQ(lb_current(), 0);
    feed("typing");
    for (int v = 0; v < 199; ++v) EXPECT_EQ(view(v), "");
    EXPECT_EQ(view(199), "typing");
    EXPECT_EQ(view(-1), "");
    EXPECT_EQ(view(200), "");
}

TEST(LineBuffer, KeepsPrintableCharactersOnlyAndBreaksAt80) {
    struct Case {
        std::string in;
        std::string prev, cur;
    };
    const Case cases[] = {
        {"one\r\ntwo", "one", "two"},
        {"\x1b[1;31mred\x1b[0m", "", "[1;31mred[0m"},  // ESC dropped, its text kept
        {"ab\x08\x08\x08"
         "c",
         "", "c"},                         // BS at the start changes nothing
        {"caf\x82\x07\x01!", "", "caf\x82!"},  // CP437 kept, controls ignored
        {"x\ry", "x", "y"},
        {std::string(81, 'a'), std::string(80, 'a'), "a"},
        {std::string(80, 'b'), std::string(80, 'b'), ""},
        {"\x7f", "", "\x7f"},
    };
    for (const auto& c : cases) {
        // Each case needs a fresh buffer, or its text would run on from the case before.
        lb_init();
        feed(c.in);
        EXPECT_EQ(view(198), c.prev) << c.in;
        EXPECT_EQ(view(199), c.cur) << c.in;
    }
}

TEST(LineBuffer, RingKeepsTheLast200Lines) {
    lb_init();
    for (int i = 0; i < 250; ++i) feed("line " + std::to_string(i) + "\r");
    EXPECT_EQ(view(199), "");
    EXPECT_EQ(view(198), "line 249");
    EXPECT_EQ(view(0), "line 51");  // 199 whole lines and the one being filled
    EXPECT_EQ(lb_current(), 250 % 200);
}

TEST(PrinterEcho, PrintsStoredCharactersAndCrLfAtEachNewLine) {
    rig::TempDir dir;
    platform::printer_set_directory(dir.path());
    platform::printer_set_destination(0, "echo.prn");
    live().printer_port = 0;
    lb_init();
    prn_set_echo(true);
    // ESC is kept out of the echo as it is out of the buffer, while the rest of its sequence
    // prints as text.
    feed(
        "hi\x1b[2J\r\n"
        "yo");
    prn_set_echo(false);
    feed("not printed\r");
    platform::printer_end_job(0);
    EXPECT_EQ(dir.read("echo.prn"), "hi[2J\r\nyo");
}

int refuse_all(uint8_t) {
    return 0;
}

TEST(PrinterEcho, RefusedCharactersAreNotPrintedButStayInTheBuffer) {
    rig::TempDir dir;
    platform::printer_set_directory(dir.path());
    platform::printer_set_destination(0, "echo.prn");
    live().printer_port = 0;
    lb_init();
    prn_set_echo_check(refuse_all);
    prn_set_echo(true);
    feed("abc");
    // The echo switch and the check outlive the test, so both are put back for whatever runs next.
    prn_set_echo(false);
    prn_set_echo_check(nullptr);
    platform::printer_end_job(0);
    EXPECT_EQ(dir.read("echo.prn"), "");
    EXPECT_EQ(view(199), "abc");
}

}  // namespace
