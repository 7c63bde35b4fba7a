// The Xterm emulation in the program: what the receive pass keeps of a
// host's strings, and the mouse reports the host asked for.
#include <gtest/gtest.h>

#include "platform/console.h"
#include "rig/program.h"
#include "settings/setup.h"
#include "term/capture.h"
#include "term/linebuf.h"
#include "term/vt.h"

namespace {

void start_xterm() {
    live().emulation = stored_emulation(Emulation::Xterm);
    vt_reset_live();
}

// A title and a link's target are neither shown, nor captured, nor kept in
// the line buffer; 256 colours are colours.
TEST(XtermLoop, StringsLeaveNoTrace) {
    rig::Program p;
    start_xterm();
    ASSERT_TRUE(cap_open(p.dir().file("cap.txt")));
    const std::string host =
        "\x1b]0;me@host: ~\x07hi \x1b]8;;http://example.org/\x1b\\link\x1b]8;;\x1b\\ "
        "\x1b[38;5;196mred\x1b[m\r\n";
    p.host_sends(host.substr(0, 7));  // split inside the title
    p.host_sends(host.substr(7));
    cap_close();
    const int row = rig::find_row("hi link red");
    ASSERT_GE(row, 1);
    EXPECT_EQ(rig::row_text(row, 0, 13), "hi link red  ");
    EXPECT_EQ(p.dir().read("cap.txt"), "hi link red\r\n");
    int length = 0;
    EXPECT_EQ(std::string(lb_line_text(lb_capacity - 2, &length)), "hi link red");
    EXPECT_EQ(rig::attr_at(row, 8) & 0x0F, 0x0C);
}

// A wide character takes two columns, a combining mark none; the capture
// keeps the host's bytes of both, the line buffer the cells shown.
TEST(XtermLoop, WideAndCombiningCharactersInThePass) {
    rig::Program p;
    start_xterm();
    ASSERT_TRUE(cap_open(p.dir().file("cap.txt")));
    const std::string host = "\r\n\xe4\xb8\xad|e\xcc\x81|\r\n";
    p.host_sends(host);
    cap_close();
    const int row = rig::find_row("\xfe |e|");
    ASSERT_GE(row, 1);
    EXPECT_EQ(p.dir().read("cap.txt"), host);
    int length = 0;
    EXPECT_EQ(std::string(lb_line_text(lb_capacity - 2, &length)), "\xfe|e|");
}

TEST(XtermLoop, ClicksGoToTheHostThatAsked) {
    rig::Program p;
    start_xterm();
    platform::MouseState& m = platform::console().mouse();
    m.present = true;
    auto click = [&](int row, int col) {
        m.presses = m.releases = 1;
        m.press_x = m.release_x = col * 8;
        m.press_y = m.release_y = row * 8;
        p.run();
    };
    click(4, 9);
    EXPECT_EQ(p.sent(), "");  // not asked for
    p.host_sends("\x1b[?1000h\x1b[?1006h");
    click(4, 9);
    EXPECT_EQ(p.sent(), "\x1b[<0;10;4M\x1b[<0;10;4m");
    p.host_sends("\x1b[?1000l");
    click(4, 9);
    EXPECT_EQ(p.sent(), "");
}

}  // namespace
