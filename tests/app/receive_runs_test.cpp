// The receive pass takes plain text by runs; what it leaves (cells, cursor,
// line buffer, capture, the last byte) must be what taking every byte on
// its own leaves, for every emulation and the states that end a run.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "app/main_loop.h"
#include "platform/screen.h"
#include "rig/program.h"
#include "serial/port_map.h"
#include "settings/setup.h"
#include "term/ansi.h"
#include "term/capture.h"
#include "term/context.h"
#include "term/host_charset.h"
#include "term/linebuf.h"
#include "term/scr.h"
#include "term/term_io.h"
#include "term/vt.h"

namespace {

// A literal turned into the std::string ends at its first NUL, so a zero byte written inside one
// would cut the case short there.
struct Case {
    const char* name;
    int emulation;  // 0 ANSI, 1 TTY, 2 VT100, 3 VT52, 4 VT102
    HostCharset charset;
    std::string bytes;
};

std::string repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

// Started in column 0 of an 80-column screen, it fills two rows and leaves 10 characters on a
// third. It must stay above kCases: both are built at run time in the order they stand here, and
// kCases copies from it.
const std::string kLong = repeat("0123456789", 17);  // 170 characters: two wraps

// A hex escape takes in all the hex digits that follow it, so ESC 7, ESC 8 and the shift codes
// before abc and def are written as split literals. The UTF-8 cases also leave characters
// unfinished, cut off by an ESC or by a plain digit.
const Case kCases[] = {
    {"ansi text, wraps, CR LF, BS, TAB", 0, HostCharset::Cp437,
     "Hello\r\n" + kLong + "\r\nab\bc\td\r\n\x0e\x0f\x1f controls\r\n"},
    {"ansi colours between runs and CP437 blocks", 0, HostCharset::Cp437,
     "\x1b[1;31;44mred\xdb\xdc\xdf\x1b[0m plain \x1b[5;10H" + kLong + "\x1b[K\x1bXlone ESC"},
    {"ansi at the last column of the last row", 0, HostCharset::Cp437,
     "\x1b[24;75H" + kLong + "\r\n" + kLong},
    {"ansi through a UTF-8 host", 0, HostCharset::Utf8, "caf\xc3\xa9 na\xc3\xafve " + kLong},
    {"tty shows ESC and high bytes", 1, HostCharset::Cp437,
     "tty \x1b[1m\xb0\xb1\xb2 " + kLong + "\ttab\bx\r\n"},
    {"vt102 wraps and autowrap off", 4, HostCharset::Cp437,
     kLong + "\r\n\x1b[?7l" + kLong + "\x1b[?7h\r\n" + kLong},
    {"vt102 special graphics and back", 4, HostCharset::Cp437,
     "\x1b(0lqqk x`afgj_~\x1b(B after \x0e" "abc_\x0f" "def"},
    {"vt102 insert mode and high bytes masked", 4, HostCharset::Cp437,
     "\x1b[5;1H0123456789\x1b[5;3H\x1b[4hINS\x1b[4l\xc1\xc2\xe3 \x7f" + kLong},
    {"vt102 region scrolling by text", 4, HostCharset::Cp437,
     "\x1b[2;5r\x1b[5;1H" + repeat(kLong + "\n", 4) + "\x1b[r\x1b" "7" + kLong + "\x1b" "8x"},
    {"vt100 through a UTF-8 host, characters cut by sequences", 2, HostCharset::Utf8,
     "r\xc3\xa9sum\xc3\xa9 \xe2\x94\x80\xe2\x94\x82 \xc3\x1b[m \xe2\x94" + kLong},
    {"vt52 text and cursor addressing", 3, HostCharset::Cp437,
     "\x1b[?2l" + kLong + "\x1bY%%vt52\x1bK" + kLong},
};

struct Result {
    std::string cells;
    int row = 0, col = 0;
    std::string lines;
    std::string captured;
    uint8_t last = 0;
};

// Binary mode keeps CR and LF as they were captured. A file that cannot be opened reads as empty
// text.
std::string file_text(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// The emulation and the VT102 flag are set before vt_reset_live(), so that the reset finds the
// case's values. ASSERT_TRUE needs a function that returns void.
void set_up(rig::Program& p, const Case& c) {
    live().emulation = static_cast<int16_t>(c.emulation);
    live().vt102 = c.emulation == 4 ? 1 : 0;
    vt_reset_live();
    com_set_port_charset(1, c.charset);
    ASSERT_TRUE(cap_open(p.dir().file("capture.txt")));
}

// Call this while the Program still lives, because the capture file is in its directory. The
// capture is closed first so that the file is complete when it is read.
Result result_of(const rig::Program& p) {
    cap_close();
    Result r;
    const platform::Screen& s = platform::screen();
    for (int row = 0; row < s.rows; ++row)
        for (const platform::Cell& cell : s.cells[row]) {
            // The attribute is stored beside the character, so the right letter in the wrong
            // colour fails too.
            r.cells.push_back(static_cast<char>(cell.ch));
            r.cells.push_back(static_cast<char>(cell.attr));
        }
    r.row = term_screen().cursor().row;
    r.col = term_screen().cursor().col;
    for (int v = 0; v < lb_capacity; ++v) r.lines += std::string(lb_line_text(v, nullptr)) + "\n";
    r.captured = file_text(p.dir().file("capture.txt"));
    r.last = term::context().last_rx;
    return r;
}

// Every byte on its own: the receive pass without runs.
void byte_by_byte() {
    // An int keeps a received 0xFF at 255, apart from the negative value that ends the loop.
    for (int next; (next = term_rx_getc()) >= 0;) main_receive_byte(static_cast<uint8_t>(next));
}

TEST(ReceiveRuns, LeaveWhatTakingEachByteLeaves) {
    for (const Case& c : kCases) {
        Result runs, single;
        {
            rig::Program p;
            set_up(p, c);
            p.host_sends(c.bytes);
            runs = result_of(p);
        }
        {
            rig::Program p;
            set_up(p, c);
            // This only queues the bytes. With host_sends() the receive pass would take them
            // before byte_by_byte() could.
            p.far().send(c.bytes);
            byte_by_byte();
            single = result_of(p);
        }
        EXPECT_EQ(runs.cells, single.cells) << c.name;
        EXPECT_EQ(runs.row, single.row) << c.name;
        EXPECT_EQ(runs.col, single.col) << c.name;
        EXPECT_EQ(runs.lines, single.lines) << c.name;
        EXPECT_EQ(runs.captured, single.captured) << c.name;
        EXPECT_EQ(runs.last, single.last) << c.name;
        // Two empty captures would compare equal above, so this proves that the capture recorded
        // something.
        EXPECT_FALSE(single.captured.empty()) << c.name;
    }
}

// A sequence that starts at the end of one block read from the ring and
// ends in the next is read whole, in order, whatever the split.
TEST(ReceiveRuns, ASequenceAcrossTwoBlocksIsReadWhole) {
    for (int emulation : {0, 4}) {
        // The first sequence is 8 bytes long. With full blocks, lead kSize - 8 ends it on the
        // block's last byte, kSize - 7 pushes only the H into the next block, kSize - 1 leaves
        // only the ESC behind, and from kSize on it starts in the next block.
        for (int lead = RxBlock::kSize - 8; lead <= RxBlock::kSize + 1; ++lead) {
            rig::Program p;
            live().emulation = static_cast<int16_t>(emulation);
            live().vt102 = emulation == 4 ? 1 : 0;
            vt_reset_live();
            p.host_sends(std::string(static_cast<size_t>(lead), 'a') + "\x1b[10;20HZ\x1b[1;1H");
            EXPECT_EQ(rig::row_text(10, 19, 1), "Z") << "emulation " << emulation << ", lead " << lead;
            EXPECT_EQ(term_screen().cursor().col, 0) << "emulation " << emulation << ", lead " << lead;
        }
    }
}

}  // namespace
