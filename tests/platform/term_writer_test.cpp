// The terminal writer against an independent model of the terminal: its
// bytes for random screens and changes are replayed into libvterm, and every
// cell, attribute and the cursor must be what the screen says.
// The libvterm reader before term.h: term.h's capability macros (bell, ...)
// would rewrite vterm's declarations.
#include "rig/vterm_screen.h"

#include <curses.h>
#include <fcntl.h>
#include <term.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "platform/cp437.h"
#include "platform/curses_style.h"
#include "platform/screen.h"
#include "platform/sgr_merge.h"
#include "platform/term_caps.h"
#include "platform/term_writer.h"

namespace {

using platform::Cell;
using platform::kCols;
using platform::Pen;
using platform::Screen;
using platform::TermCaps;
using platform::TermFlags;
using platform::TermWriter;

// The terminfo entry of a terminal type, current while the object lives.
class Terminfo {
public:
    explicit Terminfo(const char* term) {
        int fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
        int err = 0;
        ok_ = setupterm(const_cast<char*>(term), fd, &err) == OK;
        close(fd);
    }
    ~Terminfo() {
        if (ok_) del_curterm(cur_term);
    }
    Terminfo(const Terminfo&) = delete;
    Terminfo& operator=(const Terminfo&) = delete;
    bool ok() const { return ok_; }

private:
    bool ok_ = false;
};

enum class Kind { C16, C8, NoColor, BW };

TermFlags flags_of(Kind k) {
    TermFlags f;
    f.color = k != Kind::NoColor;
    f.colors16 = k == Kind::C16 || k == Kind::BW;
    f.blink = true;
    return f;
}

int colors_of(Kind k) { return k == Kind::C16 || k == Kind::BW ? 16 : k == Kind::C8 ? 8 : 0; }

// What the terminal shows, by libvterm. libvterm erases in the background
// colour that is on (bce); as a terminal without bce, it erases in its
// default colours.
class Model : public rig::VtermScreen {
public:
    Model(int rows, int cols, bool bce = true) : VtermScreen(rows, cols), bce_(bce) {}

    void feed(const std::string& bytes) {
        if (bce_) {
            VtermScreen::feed(bytes);
            return;
        }
        // Each erase (ED) with the style saved (DECSC), reset and put back (DECRC).
        std::string plain;
        for (size_t i = 0; i < bytes.size(); ++i) {
            for (const char* ed : {"\033[J", "\033[2J"}) {
                const std::string_view e(ed);
                if (bytes.compare(i, e.size(), e) == 0) {
                    plain += "\0337\033[m" + std::string(e) + "\0338";
                    i += e.size();
                    break;
                }
            }
            if (i < bytes.size()) plain += bytes[i];
        }
        VtermScreen::feed(plain);
    }

private:
    bool bce_;
};

int color_index(const VTermColor& c, bool fg) {
    if (fg ? VTERM_COLOR_IS_DEFAULT_FG(&c) : VTERM_COLOR_IS_DEFAULT_BG(&c)) return -1;
    return VTERM_COLOR_IS_INDEXED(&c) ? c.indexed.idx : -2;
}

std::string describe(uint32_t ch, int fg, int bg, uint8_t flags) {
    return "U+" + std::to_string(ch) + " fg " + std::to_string(fg) + " bg " + std::to_string(bg) + " flags " +
           std::to_string(flags);
}

// Every cell of the screen's rows as the pens show it; the terminal's cells
// outside them blank. Returns the number of wrong cells (the first few are
// reported).
int compare(const Model& m, const Screen& s, const std::array<Pen, 256>& pens, const Pen& blank) {
    int wrong = 0;
    for (int r = 0; r < m.rows(); ++r) {
        for (int c = 0; c < m.cols(); ++c) {
            const bool ours = r < s.rows && c < kCols;
            const Cell cell = ours ? s.at(r, c) : Cell{' ', 0x07};
            const Pen& p = ours ? pens[cell.attr] : blank;
            const VTermScreenCell got = m.cell(r, c);
            const uint32_t want_ch = platform::cp437_to_unicode(cell.ch);
            const uint32_t got_ch = got.chars[0] ? got.chars[0] : ' ';
            uint8_t got_flags = 0;
            if (got.attrs.bold) got_flags |= Pen::kBold;
            if (got.attrs.blink) got_flags |= Pen::kBlink;
            if (got.attrs.reverse) got_flags |= Pen::kReverse;
            if (got.attrs.underline) got_flags |= Pen::kUnderline;
            const int fg = color_index(got.fg, true), bg = color_index(got.bg, false);
            // A blank shows no foreground or underline: only what is visible counts.
            const bool blank_cell = want_ch == ' ' && got_ch == ' ' && !(p.flags & Pen::kReverse);
            const uint8_t mask = blank_cell ? Pen::kReverse : 0xFF;
            const bool same = got_ch == want_ch && (got_flags & mask) == (p.flags & mask) &&
                              (blank_cell || fg == p.fg) && bg == p.bg;
            if (!same && wrong++ < 4)
                ADD_FAILURE() << "cell " << r << "," << c << ": want " << describe(want_ch, p.fg, p.bg, p.flags)
                              << ", shown " << describe(got_ch, fg, bg, got_flags);
        }
    }
    return wrong;
}

// Region rows top..bot of the screen move up by n (down for n < 0); the
// rows that come in are blank.
void scroll_rows(Screen& s, int top, int bot, int n) {
    const Cell blank{' ', 0x07};
    if (n > 0) {
        for (int r = top; r <= bot; ++r)
            for (int c = 0; c < kCols; ++c) s.put(r, c, r + n <= bot ? s.at(r + n, c) : blank);
    } else {
        for (int r = bot; r >= top; --r)
            for (int c = 0; c < kCols; ++c) s.put(r, c, r + n >= top ? s.at(r + n, c) : blank);
    }
}

// One random change of the kinds a frame brings.
void change(Screen& s, std::mt19937& rng) {
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    switch (pick(0, 9)) {
    case 0:
    case 1:
    case 2: {  // text in one attribute, as the terminal writes it
        const int r = pick(0, s.rows - 1), c = pick(0, kCols - 1), n = pick(1, kCols - c);
        const auto attr = static_cast<uint8_t>(pick(0, 255));
        for (int i = 0; i < n; ++i) s.put(r, c + i, {static_cast<uint8_t>(pick(0, 255)), attr});
        break;
    }
    case 3: {  // cells of any character and attribute
        for (int i = pick(1, 40); i > 0; --i)
            s.put(pick(0, s.rows - 1), pick(0, kCols - 1),
                  {static_cast<uint8_t>(pick(0, 255)), static_cast<uint8_t>(pick(0, 255))});
        break;
    }
    case 4:
    case 5: {  // a region scrolls up or down, new text comes in
        const int top = pick(0, s.rows - 3), bot = pick(top + 2, s.rows - 1);
        const int k = pick(1, std::min(7, bot - top)) * (pick(0, 3) == 0 ? -1 : 1);
        scroll_rows(s, top, bot, k);
        const int row = k > 0 ? bot : top;
        for (int c = 0; c < pick(0, kCols); ++c) s.put(row, c, {static_cast<uint8_t>(pick(32, 126)), 0x07});
        break;
    }
    case 6: s.set_cursor(pick(0, s.rows - 1), pick(0, kCols - 1)); break;
    case 7: s.set_cursor_shape(pick(0, 1) ? 0x20 : 6, 7); break;  // hidden or shown
    case 8: s.fill({' ', static_cast<uint8_t>(pick(0, 255))}); break;
    case 9: s.put(s.rows - 1, kCols - 1, {static_cast<uint8_t>(pick(33, 254)), static_cast<uint8_t>(pick(0, 255))}); break;
    }
}

struct RandomCase {
    const char* term;
    Kind kind;
    int rows, cols;  // the terminal's size
    bool modes = false;  // the screen switches between 25, 43 and 50 rows
};

const RandomCase kRandomCases[] = {
    {"xterm-256color", Kind::C16, 25, 80},
    {"xterm", Kind::C8, 25, 80},
    {"xterm-256color", Kind::NoColor, 25, 80},
    {"xterm-256color", Kind::BW, 25, 80},
    {"screen", Kind::C8, 25, 80},
    {"vt220", Kind::NoColor, 25, 80},
    {"linux", Kind::C8, 25, 80},
    {"xterm-256color", Kind::C16, 31, 97},  // larger than ours: only our cells are written
    {"screen", Kind::C8, 31, 97},           // ... and without bce, the cells around ours painted
    {"xterm-256color", Kind::C16, 52, 90, true},
    {"screen", Kind::C8, 50, 80, true},
};

TEST(TermWriter, RandomFramesShowTheScreenAsItIs) {
    for (const RandomCase& rc : kRandomCases) {
        SCOPED_TRACE(std::string(rc.term) + " kind " + std::to_string(static_cast<int>(rc.kind)) + " " +
                     std::to_string(rc.cols) + "x" + std::to_string(rc.rows));
        Terminfo ti(rc.term);
        ASSERT_TRUE(ti.ok());
        TermWriter w(platform::read_term_caps(colors_of(rc.kind)), true);
        w.set_size(rc.rows, rc.cols);
        const auto pens = platform::pens_of_attrs(flags_of(rc.kind), rc.kind == Kind::BW,
                                                  platform::pen_flags_without_color());
        w.set_styles(pens);
        const TermCaps caps = platform::read_term_caps(colors_of(rc.kind));
        Model m(rc.rows, rc.cols, caps.bce);
        Screen s;
        s.fill({' ', 0x07});
        w.wipe();
        std::mt19937 rng(12345);
        for (int frame = 0; frame < 400; ++frame) {
            SCOPED_TRACE("frame " + std::to_string(frame));
            for (int i = std::uniform_int_distribution<int>(1, 3)(rng); i > 0; --i) change(s, rng);
            if (rc.modes && std::uniform_int_distribution<int>(0, 15)(rng) == 0) {
                // As the console does: the rows no longer used are cleared.
                const int rows = std::array{25, 43, 50}[std::uniform_int_distribution<int>(0, 2)(rng)];
                if (rows < s.rows) w.clear_from(rows);
                s.rows = rows;
                s.cursor_row = std::min(s.cursor_row, rows - 1);
            }
            w.draw(s);
            m.feed(w.pending());
            w.discard();
            ASSERT_EQ(compare(m, s, pens, pens[0x07]), 0);
            ASSERT_EQ(m.visible(), !s.cursor_hidden());
            if (!s.cursor_hidden()) {
                ASSERT_EQ(m.cursor().row, s.cursor_row);
                ASSERT_EQ(m.cursor().col, s.cursor_col);
            }
        }
    }
}

// After a continue (someone else drew meanwhile) or a resize, everything is
// drawn again on a cleared terminal, though the screen did not change.
TEST(TermWriter, ContinueAndResizeRedrawEverything) {
    Terminfo ti("xterm-256color");
    ASSERT_TRUE(ti.ok());
    TermWriter w(platform::read_term_caps(16), true);
    const auto pens = platform::pens_of_attrs(flags_of(Kind::C16), false);
    w.set_styles(pens);
    Model m(25, 80);
    Screen s;
    std::mt19937 rng(7);
    s.fill({' ', 0x1E});
    for (int i = 0; i < 20; ++i) change(s, rng);
    s.set_cursor_shape(6, 7);
    w.wipe();
    w.draw(s);
    m.feed(w.pending());
    w.discard();
    ASSERT_EQ(compare(m, s, pens, pens[0x07]), 0);

    const std::string scribble = "\033[0m\033[H\033[2Jshell output\r\n$ \033[?25l\033[3;9r";
    m.feed(scribble);  // stopped: a shell drew and left a region set
    w.forget();
    w.wipe();
    w.draw(s);
    m.feed(w.pending());
    w.discard();
    EXPECT_EQ(compare(m, s, pens, pens[0x07]), 0);
    EXPECT_TRUE(m.visible());

    m.resize(30, 90);
    m.feed(scribble);
    w.set_size(30, 90);
    w.wipe();
    w.draw(s);
    m.feed(w.pending());
    w.discard();
    EXPECT_EQ(compare(m, s, pens, pens[0x07]), 0);
    EXPECT_EQ(m.cursor().row, s.cursor_row);
    EXPECT_EQ(m.cursor().col, s.cursor_col);
}

// A frame the terminal did not take is not trusted: the next draws it all.
TEST(TermWriter, AFrameThatWasNotWrittenIsDrawnAgain) {
    Terminfo ti("xterm-256color");
    ASSERT_TRUE(ti.ok());
    TermWriter w(platform::read_term_caps(16), true);
    const auto pens = platform::pens_of_attrs(flags_of(Kind::C16), false);
    w.set_styles(pens);
    Screen s;
    std::mt19937 rng(3);
    for (int i = 0; i < 30; ++i) change(s, rng);
    w.wipe();
    w.draw(s);
    w.flush(-1);  // no terminal there
    EXPECT_TRUE(w.pending().empty());
    w.draw(s);
    Model m(25, 80);
    m.feed(w.pending());
    EXPECT_EQ(compare(m, s, pens, pens[0x07]), 0);
}

// The style of each attribute from any state: sgr0, then what the pen has,
// neighbouring SGR sequences merged into one.
struct StyleCase {
    const char* term;
    Kind kind;
    uint8_t attr;
    const char* bytes;
};

const StyleCase kStyleCases[] = {
    {"xterm-256color", Kind::C16, 0x07, "\033(B\033[0;37;40m"},
    {"xterm-256color", Kind::C16, 0x1F, "\033(B\033[0;97;44m"},
    {"xterm-256color", Kind::C16, 0x4E, "\033(B\033[0;93;41m"},
    {"xterm-256color", Kind::C16, 0x87, "\033(B\033[0;5;37;40m"},
    {"xterm-256color", Kind::C16, 0x08, "\033(B\033[0;90;40m"},
    {"xterm", Kind::C8, 0x1F, "\033(B\033[0;1;37;44m"},
    {"xterm", Kind::C8, 0x7F, "\033(B\033[0;1;30;47m"},  // white on white: black
    {"xterm", Kind::C8, 0x08, "\033(B\033[0;37;40m"},          // dark grey on black: grey
    {"screen", Kind::C8, 0x4E, "\033[m\017\033[1;33;41m"},
    {"xterm-256color", Kind::NoColor, 0x07, "\033(B\033[m"},
    {"xterm-256color", Kind::NoColor, 0x70, "\033(B\033[0;7m"},
    {"xterm-256color", Kind::NoColor, 0x01, "\033(B\033[0;4m"},
    {"xterm-256color", Kind::NoColor, 0x1F, "\033(B\033[0;1;7m"},
    // The B&W monitor on a colour terminal: grey on black under the attributes.
    {"xterm-256color", Kind::BW, 0x4E, "\033(B\033[0;1;7;37;40m"},
    {"xterm-256color", Kind::BW, 0x89, "\033(B\033[0;1;5;4;37;40m"},
    {"vt100", Kind::NoColor, 0x70, "\033[m\017\033[7m"},  // padding gone
};

TEST(TermWriter, StyleStringsPerTerminalKind) {
    for (const StyleCase& c : kStyleCases) {
        SCOPED_TRACE(std::string(c.term) + " attr " + std::to_string(c.attr));
        Terminfo ti(c.term);
        ASSERT_TRUE(ti.ok());
        TermWriter w(platform::read_term_caps(colors_of(c.kind)), true);
        w.set_styles(platform::pens_of_attrs(flags_of(c.kind), c.kind == Kind::BW));
        EXPECT_EQ(w.style_string(c.attr), c.bytes);
    }
}

// From one cell's style to the next: only what changed, unless an attribute
// goes off. The pen starts as a blank cell's (0x07).
struct StepCase {
    uint8_t from, to;
    const char* into_from;  // 0x07 to `from`
    const char* into_to;    // `from` to `to`
};

const StepCase kStepCases[] = {
    {0x07, 0x07, "", ""},
    {0x07, 0x0F, "", "\033[97m"},
    {0x07, 0x17, "", "\033[44m"},
    {0x07, 0x87, "", "\033[5m"},
    {0x87, 0x07, "\033[5m", "\033(B\033[0;37;40m"},
    {0x1F, 0x4E, "\033[97;44m", "\033[93;41m"},
};

TEST(TermWriter, StyleChangesOnlyWhatDiffers) {
    Terminfo ti("xterm-256color");
    ASSERT_TRUE(ti.ok());
    for (const StepCase& c : kStepCases) {
        SCOPED_TRACE(std::to_string(c.from) + " to " + std::to_string(c.to));
        TermWriter w(platform::read_term_caps(16), true);
        w.set_styles(platform::pens_of_attrs(flags_of(Kind::C16), false));
        Screen s;
        s.fill({' ', 0x07});
        s.set_cursor_shape(0x20, 0);  // hidden: no cursor move at the end
        w.wipe();
        w.draw(s);
        w.discard();
        s.put(5, 10, {'x', c.from});
        s.put(5, 11, {'y', c.to});
        w.draw(s);
        EXPECT_EQ(w.pending(), "\033[6;11H" + std::string(c.into_from) + "x" + c.into_to + "y");
    }
}

// Where the cursor is, on a terminal that wraps at once (am without xenl):
// a character written into the last cell of the last row would scroll it.
// Returns the number of times that happened.
int last_cell_writes(const std::string& bytes, int rows, int cols) {
    int r = 0, c = 0, bad = 0;
    bool insert = false;
    for (size_t i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (b == 0x1B) {
            if (i + 1 < bytes.size() && bytes[i + 1] == '[') {
                size_t j = i + 2;
                while (j < bytes.size() && (bytes[j] < 0x40 || bytes[j] > 0x7E)) ++j;
                const std::string params = bytes.substr(i + 2, j - i - 2);
                const char final = j < bytes.size() ? bytes[j] : 0;
                if (final == 'H') {
                    int pr = 1, pc = 1;
                    std::sscanf(params.c_str(), "%d;%d", &pr, &pc);
                    r = pr - 1;
                    c = pc - 1;
                } else if (final == 'h' && params == "4") {
                    insert = true;
                } else if (final == 'l' && params == "4") {
                    insert = false;
                }
                i = j;
            } else {
                i += bytes[i + 1] == '(' ? 2 : 1;
            }
            continue;
        }
        if (b == '\r') c = 0;
        else if (b == '\n') r = std::min(r + 1, rows - 1);
        if (b < 0x20 || (b >= 0x80 && b < 0xC0)) continue;  // controls, UTF-8 continuation bytes
        if (r == rows - 1 && c == cols - 1 && !insert) ++bad;
        if (++c == cols) {
            c = 0;
            r = std::min(r + 1, rows - 1);
        }
    }
    return bad;
}

struct LastCellCase {
    const char* name;
    bool am, xenl;
    bool smir, ich1, ich;  // the means of inserting the terminal keeps
    bool last_shown;       // the last cell shows its character
    bool direct;           // ... written directly (the terminal does not scroll)
};

const LastCellCase kLastCellCases[] = {
    {"xenl", true, true, true, true, true, true, true},
    {"no am", false, false, false, false, false, true, true},
    {"insert mode", true, false, true, false, false, true, false},
    {"ich1", true, false, false, true, false, true, false},
    {"ich", true, false, false, false, true, true, false},
    {"no insert", true, false, false, false, false, false, false},
};

TEST(TermWriter, LastCellNeverScrollsTheTerminal) {
    Terminfo ti("xterm-256color");
    ASSERT_TRUE(ti.ok());
    for (const LastCellCase& lc : kLastCellCases) {
        SCOPED_TRACE(lc.name);
        TermCaps caps = platform::read_term_caps(16);
        caps.am = lc.am;
        caps.xenl = lc.xenl;
        if (!lc.smir) caps.smir = caps.rmir = "";
        caps.ich1 = lc.ich1 ? "\033[@" : "";
        if (!lc.ich) caps.ich = "";
        TermWriter w(caps, true);
        const auto pens = platform::pens_of_attrs(flags_of(Kind::C16), false);
        w.set_styles(pens);
        Screen s;
        s.fill({'.', 0x07});
        s.put(24, 78, {'Y', 0x1E});
        s.put(24, 79, {'Z', 0x4F});
        w.wipe();
        w.draw(s);
        const std::string bytes = w.pending();
        EXPECT_EQ(last_cell_writes(bytes, 25, 80), lc.direct ? 1 : 0);
        Model m(25, 80);
        m.feed(bytes);
        EXPECT_EQ(m.cell(24, 78).chars[0], static_cast<uint32_t>('Y'));
        EXPECT_EQ(m.cell(24, 79).chars[0], lc.last_shown ? static_cast<uint32_t>('Z') : 0u);
        if (lc.last_shown) {
            EXPECT_EQ(compare(m, s, pens, pens[0x07]), 0);
        }
        EXPECT_EQ(m.cell(0, 0).chars[0], static_cast<uint32_t>('.'));  // nothing scrolled away
    }
}

TEST(TermWriter, PaddingIsNotSent) {
    EXPECT_EQ(platform::strip_padding("\033[H\033[J$<50>"), "\033[H\033[J");
    EXPECT_EQ(platform::strip_padding("\033[m\017$<2/>"), "\033[m\017");
    EXPECT_EQ(platform::strip_padding("a$<1.5*>b"), "ab");
    EXPECT_EQ(platform::strip_padding("$5 $<x>"), "$5 $<x>");  // not padding: kept
}

// Cells the terminal shows already between two changes of a row are
// passed over with a cursor move when that is shorter than writing them.
TEST(TermWriter, UnchangedCellsBetweenChangesArePassedOverWhereThatIsShorter) {
    Terminfo ti("xterm-256color");
    ASSERT_TRUE(ti.ok());
    struct Case {
        int col_a, col_b;
        const char* bytes;
    } cases[] = {
        {10, 60, "\033[6;11Hx\033[6;61Hy"},  // 49 cells between: a move
        {10, 13, "\033[6;11Hx  y"},           // 2 blanks: shorter written
    };
    for (const auto& c : cases) {
        TermWriter w(platform::read_term_caps(16), true);
        w.set_styles(platform::pens_of_attrs(flags_of(Kind::C16), false));
        Screen s;
        s.fill({' ', 0x07});
        s.set_cursor_shape(0x20, 0);  // hidden: no cursor move at the end
        w.wipe();
        w.draw(s);
        w.discard();
        s.put(5, c.col_a, {'x', 0x07});
        s.put(5, c.col_b, {'y', 0x07});
        w.draw(s);
        EXPECT_EQ(w.pending(), c.bytes) << c.col_a << " " << c.col_b;
    }
}

TEST(SgrMerge, NeighbouringSequencesBecomeOne) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"\033[97m\033[44m", "\033[97;44m"},
        {"\033(B\033[m\033[1m\033[37m", "\033(B\033[0;1;37m"},  // the charset stays
        {"\033[m\017\033[7m", "\033[m\017\033[7m"},              // alone, as they were
        {"x\033[5mA\033[1m\033[2m", "x\033[5mA\033[1;2m"},
        {"\033[1;2H\033[3m", "\033[1;2H\033[3m"},                  // a move is no style
    };
    for (const auto& c : cases) {
        std::string s = std::string("keep") + c.in;
        platform::merge_sgr_tail(s, 4);
        EXPECT_EQ(s, std::string("keep") + c.out) << c.in;
    }
}

}  // namespace
