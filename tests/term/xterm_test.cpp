#include "xterm_fixture.h"

#include "platform/keys.h"
#include "term/xterm_colour.h"

namespace {

using termtest::show;

class Xterm : public termtest::XtermBeside {};

// A screen of text to edit: rows 0..5 (terminal rows 1..6) of letters.
const std::string kText =
    "\x1b[H0123456789abcdefghij\r\nABCDEFGHIJKLMNOPQRST\r\nklmnopqrstuvwxyz\r\n"
    "line four\r\nline five\r\nline six";

TEST_F(Xterm, SequencesAsLibvtermShowsThem) {
    const char* cases[] = {
        "ab\x1b[3b",                                   // REP
        "\x1b[1;5H\x1b[3X",                            // ECH
        "\x1b[1;5H\x1b[3@",                            // ICH
        "\x1b[1;5H\x1b[3P",                            // DCH
        "\x1b[1;75H\x1b[10P",                          // DCH past the end
        "\x1b[2;1H\x1b[2L",                            // IL
        "\x1b[2;1H\x1b[2M",                            // DL
        "\x1b[2S",                                     // SU
        "\x1b[2T",                                     // SD
        "\x1b[2;5r\x1b[3S\x1b[r",                      // SU in a region
        "\x1b[3;7H\x1b[20G*\x1b[5`+\x1b[9d#",          // CHA HPA VPA
        "\x1b[1;40H\x1b[Z*\x1b[2Z+",                   // CBT
        "\x1b[1;1H\x1b[3I*",                           // CHT
        "\x1b[3;3H\x1b[2E*\x1b[F+",                    // CNL CPL
        "\x1b[4h\x1b[1;3HXY\x1b[4l",                   // insert mode
        "\x1b[1;78Habcdef",                            // wrap at the margin
        "\x1b[?7l\x1b[1;78Habcdef\x1b[?7h",            // no wrap
        "\x1b[3;5r\x1b[5;1H\n\n*\x1b[r",               // LF in a region
        "\x1b[3;5r\x1b[3;1H\x1bM\x1bM*\x1b[r",         // RI at the region's top
        "\x1b[2;3H\x1b[1K\x1b[4;3H\x1b[0J",           // EL ED
        "\x1b[2;3H\x1b[1J",
        "\x1b[2J",
        "\x1b[2;10H\x1b[38;5;196;48;2;1;2;3;1mred\x1b[m",  // colours: the text is the text
        "\x1b]0;user@host:~\x07$ \x1b]8;;http://x/\x1b\\link\x1b]8;;\x1b\\",
        "\x1b[?1049hALT\x1b[?1049l",                   // the alternate screen and back
        "\x1b[3;4H\x1b[?1049h\x1b[10;10Hx\x1b[?1049l*",  // with the cursor
        "\x1b[?1049h\x1b[2;2Halt\x1b[?1049l\x1b[?1049h",  // the alternate is cleared each time
        "\x1b[?1047hALT\x1b[?1047l\x1b[?1047h",
        "\x1b[5;5H\x1b[?1048h\x1b[H\x1b[?1048l*",
        "\x1b[5;5H\x1b" "7\x1b[H\x1b" "8*",
        "\x1b[4h\x1b[!pXY",                            // soft reset: insert off
        "\x1b" "c",                                    // hard reset clears
        "\x1b[3g\x1b[1;20H\x1bH\x1b[1;1H\t*",          // tab stops
        "\x1b[1;1H\t\t*",                              // every 8 columns
        "\x1b(0lqqk\x1b(B",                            // line drawing
        "\x1b[2;2H\x1b[5;5;5;5;5;5;5;5;5;5;1mX",       // more than five parameters
        "\x1b[?25l\x1b[?25h\x1b[?1000h\x1b[?1006h\x1b[?2004h\x1b[?1l\x1b>x",
    };
    for (const char* c : cases) {
        SCOPED_TRACE(show(c));
        start();
        both(kText);
        both(c);
        EXPECT_EQ(differences(), "");
    }
}

// Where libvterm is not xterm: it has no mode 47, and its soft reset
// leaves origin mode on.
TEST_F(Xterm, WhereLibvtermDiffers) {
    both(kText);
    both("\x1b[?47hALT\x1b[?47l");
    EXPECT_EQ(rig::row_text(6, 0, 9), "line six ");
    both("\x1b[3;4r\x1b[?6h\x1b[H*\x1b[!p\x1b[H+");
    EXPECT_EQ(rig::row_text(1, 0, 2), "+1");
    EXPECT_EQ(rig::row_text(3, 0, 2), "*l");
    // A wide character in insert mode moves the row two columns, as xterm
    // does (libvterm one); REP repeats it wide.
    both_utf8("\x1b[2;3H\x1b[4h\xe4\xb8\xad\x1b[4l");
    EXPECT_EQ(rig::row_text(2, 0, 6), "AB\xfe CD");
    both_utf8("\x1b[7;1H\xe4\xb8\xad\x1b[2b|");
    EXPECT_EQ(rig::row_text(7, 0, 7), "\xfe \xfe \xfe |");
    // A surrogate's bytes are a replacement each (the decoder's rule),
    // libvterm's one.
    both_utf8("\x1b[8;1H\xed\xa0\x80|");
    EXPECT_EQ(rig::row_text(8, 0, 4), "\xfe\xfe\xfe|");
}

// Wide characters take the two columns the host counts (their cell and a
// blank), combining marks none; at the margin, in insert mode, under erase;
// bad UTF-8 is one replacement each. The cells are CP437: a character code
// page 437 lacks is the replacement cell.
TEST_F(Xterm, WideAndCombiningCharactersKeepTheColumns) {
    std::string marks = "e";
    for (int i = 0; i < 10000; ++i) marks += "\xcc\x81";  // U+0301
    const std::string cases[] = {
        "\x1b[1;1H\xe4\xb8\xad\xe6\x96\x87|ok",                 // two CJK characters
        "\x1b[2;1H\xf0\x9f\x98\x80|\xe2\x9c\x93|",              // an emoji, a narrow check mark
        "\x1b[3;80H\xe4\xb8\xad|",                                 // wide in the last column: next row
        "\x1b[3;79H\xe4\xb8\xad|",                                 // wide in the last two columns
        "\x1b[4;1He\xcc\x81|a\xcc\x88\xcc\xa3|",                  // combining marks join the cell before
        "\x1b[5;1H" + marks + "|",                                   // ten thousand on one cell
        "\x1b[1;1H\xe4\xb8\xad\xe4\xb8\xad\x1b[1;2H\x1b[K",       // erase from the right half
        "\x1b[6;1Ha\xe4\xb8|b\xff|\xc3|",                          // cut short, invalid
    };
    for (const std::string& c : cases) {
        SCOPED_TRACE(show(c).substr(0, 80));
        start();
        both(kText);
        both_utf8(c);
        EXPECT_EQ(differences(), "");
    }
}

TEST_F(Xterm, AlternateScreenRoundTrip) {
    both(kText);
    const std::string main_row = rig::row_text(2);
    both("\x1b[?1049h");
    EXPECT_TRUE(vt->alternate());
    EXPECT_EQ(rig::row_text(2), std::string(80, ' '));
    both("\x1b[2;1Hvim's screen");
    both("\x1b[?1049l");
    EXPECT_FALSE(vt->alternate());
    EXPECT_EQ(rig::row_text(2), main_row);
    EXPECT_EQ(differences(), "");
    // A new start of the emulation leaves the alternate screen; so does
    // leaving Xterm, with the reports its host asked for.
    both("\x1b[?1049h");
    vt->reset(1, 0, VtSettings{}, "");
    EXPECT_FALSE(vt->alternate());
    EXPECT_EQ(rig::row_text(2), main_row);
    both("\x1b[?1049h\x1b[?2004h\x1b[?1000h");
    vt->set_xterm(false);
    vt->reset(1, 1, VtSettings{}, "");
    EXPECT_FALSE(vt->alternate());
    EXPECT_FALSE(vt->bracketed_paste());
    EXPECT_EQ(vt->mouse_mode(), 0);
    EXPECT_EQ(rig::row_text(2), main_row);
}

// The 256 colours and direct colours on the attribute's 16 (foreground)
// and 8 (background); bold is the bright shade; 39/49 the defaults.
TEST_F(Xterm, ColoursToTheNearestTheAttributeHolds) {
    screen.set_default_attr(0x07);
    struct Case {
        const char* sgr;
        uint8_t attr;
    };
    const Case cases[] = {
        {"31", 0x04},           {"1;31", 0x0C},          {"91", 0x0C},
        {"41", 0x47},           {"101", 0x47},           {"34;43", 0x61},
        {"38;5;1", 0x04},       {"38;5;9", 0x0C},        {"38;5;196", 0x0C},
        {"38;5;21", 0x01},      {"38;5;46", 0x0A},       {"38;5;226", 0x0E},
        {"38;5;232", 0x00},     {"38;5;244", 0x08},      {"38;5;255", 0x07},
        {"38;5;250", 0x07},     {"48;5;196", 0x47},      {"48;5;255", 0x77},
        {"48;5;236", 0x07},     {"38;2;255;0;0", 0x0C},  {"38;2;0;0;139", 0x01},
        {"38:2::0:128:0", 0x02}, {"38:5:208", 0x06},     {"48;2;300;300;0", 0x67},
        {"38;5;999", 0x07},     {"31;39", 0x07},         {"41;49", 0x07},
        {"7", 0x70},            {"31;7", 0x40},          {"8", 0x00},
        {"41;8", 0x44},         {"5", 0x87},             {"5;25", 0x07},
        {"1;22", 0x07},         {"7;27", 0x07},          {"2;3;9", 0x07},
        {"4", 0x04},            {"4;24", 0x07},          {"4:0", 0x07},
        {"31;4", 0x04},         {"1;2;3;4;5;6;7;8;9;0", 0x07},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sgr);
        both(std::string("\x1b[0;") + c.sgr + "m");
        EXPECT_EQ(screen.attr(), c.attr);
    }
    // Erases take the current background.
    both("\x1b[44m\x1b[2K\x1b[m");
    EXPECT_EQ(rig::attr_at(1, 40), 0x17);
}

TEST_F(Xterm, PaletteTable) {
    EXPECT_EQ(xterm_palette(16).r, 0);
    EXPECT_EQ(xterm_palette(196).r, 255);
    EXPECT_EQ(xterm_palette(231).g, 255);
    EXPECT_EQ(xterm_palette(232).b, 8);
    EXPECT_EQ(xterm_palette(255).b, 238);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(xterm_fg_of(i), i);
    for (int i = 0; i < 256; ++i) {
        EXPECT_LT(xterm_fg_of(i), 16);
        EXPECT_LT(xterm_bg_of(i), 8);
    }
}

TEST_F(Xterm, Replies) {
    const std::pair<const char*, const char*> cases[] = {
        {"\x1b[c", "\x1b[?1;2c"},
        {"\x1b[0c", "\x1b[?1;2c"},
        {"\x1b[>c", "\x1b[>0;100;0c"},
        {"\x1b[5n", "\x1b[0n"},
        {"\x1b[7;9H\x1b[6n", "\x1b[7;9R"},
        {"\x1b]52;c;?\x07", ""},  // a clipboard read is refused
        {"\x1b]10;?\x07", ""},
        {"\x1bP$qm\x1b\\", ""},
    };
    for (const auto& [bytes, reply] : cases) {
        SCOPED_TRACE(show(bytes));
        host.replies.clear();
        both(bytes);
        EXPECT_EQ(host.replies, reply);
    }
}

TEST_F(Xterm, Keys) {
    namespace sc = platform::scan;
    constexpr uint8_t kShift = platform::kShiftLeft;
    struct Case {
        const char* before;
        uint8_t scan, shift;
        const char* sent;
    };
    const Case cases[] = {
        {"", sc::Up, 0, "\x1b[A"},            {"\x1b[?1h", sc::Up, 0, "\x1bOA"},
        {"", sc::Up, kShift, "\x1b[1;2A"},    {"", sc::Left, kShift, "\x1b[1;2D"},
        {"", sc::Home, 0, "\x1b[H"},          {"\x1b[?1h", sc::Home, 0, "\x1bOH"},
        {"", sc::End, 0, "\x1b[F"},           {"\x1b[?1h", sc::End, 0, "\x1bOF"},
        {"", sc::Ins, 0, "\x1b[2~"},          {"", sc::Del, 0, "\x1b[3~"},
        {"", sc::PgUp, 0, "\x1b[5~"},         {"", sc::PgDn, 0, "\x1b[6~"},
        {"", sc::F11, 0, "\x1b[23~"},         {"", sc::Tab, kShift, "\x1b[Z"},
        {"", sc::CtrlRight, 0, "\x1b[1;5C"},  {"", sc::Alt1 + 4, 0, "5"},
        {"\x1b=", sc::Alt1 + 4, 0, "\x1bOu"}, {"\x1b[?66h", sc::Alt1 + 4, 0, "\x1bOu"},
        {"\x1b=\x1b[?66l", sc::Alt1 + 4, 0, "5"}, {"", sc::AltF1, 0, "\x1bOP"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(show(c.before) + " scan " + std::to_string(c.scan));
        start();
        both(c.before);
        host.replies.clear();
        EXPECT_EQ(vt->key(c.scan, c.shift), 0);
        EXPECT_EQ(host.replies, c.sent);
    }
}

TEST_F(Xterm, ModesTheHostAsksFor) {
    EXPECT_FALSE(vt->bracketed_paste());
    both("\x1b[?2004h");
    EXPECT_TRUE(vt->bracketed_paste());
    both("\x1b[?2004l");
    EXPECT_FALSE(vt->bracketed_paste());
    both("\x1b[?25l");
    EXPECT_TRUE(screen.cells().cursor_hidden());
    both("\x1b[?25h");
    EXPECT_FALSE(screen.cells().cursor_hidden());
    both("\x1b[?2004h\x1b[?25l\x1b" "c");  // a hard reset ends them
    EXPECT_FALSE(vt->bracketed_paste());
    EXPECT_FALSE(screen.cells().cursor_hidden());
}

TEST_F(Xterm, MouseReports) {
    using A = VtInterp::MouseAction;
    struct Case {
        const char* modes;
        int button;
        A action;
        int row, col;
        const char* sent;  // nullptr: nothing sent
    };
    const Case cases[] = {
        {"", 0, A::Press, 5, 10, nullptr},  // not asked for
        {"\x1b[?1000h", 0, A::Press, 5, 10, "\x1b[M +%"},
        {"\x1b[?1000h", 2, A::Release, 5, 10, "\x1b[M#+%"},
        {"\x1b[?1000h", 0, A::Drag, 5, 10, nullptr},
        {"\x1b[?1002h", 0, A::Drag, 5, 10, "\x1b[M@+%"},
        {"\x1b[?1000h\x1b[?1006h", 0, A::Press, 1, 0, "\x1b[<0;1;1M"},
        {"\x1b[?1000h\x1b[?1006h", 1, A::Release, 24, 79, "\x1b[<1;80;24m"},
        {"\x1b[?1002h\x1b[?1006h", 2, A::Drag, 3, 4, "\x1b[<34;5;3M"},
        {"\x1b[?1000h", 0, A::Press, 0, 10, nullptr},  // the status line is not the host's
        {"\x1b[?1000h\x1b[?1000l", 0, A::Press, 5, 10, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(show(c.modes));
        start();
        both(c.modes);
        host.replies.clear();
        EXPECT_EQ(vt->mouse(c.button, c.action, c.row, c.col), c.sent != nullptr);
        EXPECT_EQ(host.replies, c.sent ? c.sent : "");
    }
    // A drag is reported once per cell it reaches.
    start();
    both("\x1b[?1002h");
    EXPECT_TRUE(vt->mouse(0, A::Press, 5, 10));
    EXPECT_FALSE(vt->mouse(0, A::Drag, 5, 10));
    EXPECT_TRUE(vt->mouse(0, A::Drag, 5, 11));
    EXPECT_FALSE(vt->mouse(0, A::Drag, 5, 11));
}

// Bad input: bounded, never the wrong cell written (libvterm itself does
// not survive a thousand parameters, so ours alone takes it).
TEST_F(Xterm, BadInputIsBounded) {
    both(kText);
    const std::vector<std::string> before = rig::rows(1, 24);
    std::string many = "\x1b[38";
    for (int i = 0; i < 1000; ++i) many += ";5";
    host.send(*vt, "\x1b[1;1H" + many + "mX");
    host.send(*vt, "\x1b[38;5;256m\x1b[48;5;99999m\x1b[38;2;999;999;999mY");
    EXPECT_EQ(rig::row_text(1, 0, 3), "XY2");
    EXPECT_EQ(screen.attr() & 0x0F, 0x0F);  // levels past 255 read as 255: white
    host.send(*vt, "\x1b[m\x1b[1;1H01");
    EXPECT_EQ(rig::rows(1, 24), before);
    both("\x1b[99999b\x1b[99999@\x1b[99999P\x1b[99999X\x1b[99999L\x1b[99999M\x1b[99999S\x1b[99999T");
    both("\x1b[99999Z\x1b[99999I\x1b[99999G\x1b[99999d\x1b[99999;99999H*");
    EXPECT_EQ(differences(), "");
}

}  // namespace
