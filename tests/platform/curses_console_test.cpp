// The curses back end on a real pty: a child process runs the console, the
// test plays the terminal and reads what was drawn through libvterm.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/curses_style.h"
#include "platform/keys.h"
#include "platform/screen.h"
#include "rig/vterm_screen.h"

namespace {

using namespace std::chrono_literals;

// Upper bound on any wait for the child; reached only when something is broken.
constexpr auto kGiveUp = 10s;

void report(int fd, const std::string& s) {
    std::string line = s + "\n";
    [[maybe_unused]] ssize_t n = write(fd, line.data(), line.size());
}

// Region rows top..bot move up by n (down for n < 0); the rows that come
// in are blank.
void scroll_rows(platform::Screen& s, int top, int bot, int n) {
    const platform::Cell blank{' ', 0x07};
    if (n > 0) {
        for (int r = top; r <= bot; ++r)
            for (int c = 0; c < platform::kCols; ++c) s.put(r, c, r + n <= bot ? s.at(r + n, c) : blank);
    } else {
        for (int r = bot; r >= top; --r)
            for (int c = 0; c < platform::kCols; ++c) s.put(r, c, r + n >= top ? s.at(r + n, c) : blank);
    }
}

void put_text(platform::Screen& s, int r, int c, const std::string& text, uint8_t attr) {
    for (char ch : text) s.put(r, c++, {static_cast<uint8_t>(ch), attr});
}

// The frames the child shows one by one ('f'), and the test expects: each
// changes what the one before showed in a way a frame may change it.
constexpr int kFrameSteps = 10;
void frame_step(platform::Screen& s, int n) {
    switch (n) {
    case 0:  // a terminal window between a top bar and a status line
        s.fill({' ', 0x07});
        put_text(s, 0, 0, "top bar", 0x1F);
        for (int r = 1; r < 24; ++r) put_text(s, r, 0, "line " + std::to_string(r) + std::string(r, '.'), 0x07);
        put_text(s, 24, 0, std::string(80, '='), 0x70);
        s.set_cursor(23, 5);
        break;
    case 1: scroll_rows(s, 1, 23, 1); put_text(s, 23, 0, "new one", 0x07); s.set_cursor(23, 7); break;
    case 2: scroll_rows(s, 1, 23, 3); put_text(s, 0, 0, "TOP BAR", 0x1F); put_text(s, 22, 3, "in", 0x0E); break;
    case 3:  // the colour alone changes
        for (int c = 0; c < 10; ++c) s.put(10, c, {s.at(10, c).ch, 0x4E});
        break;
    case 4: scroll_rows(s, 1, 23, -2); put_text(s, 1, 0, "back", 0x02); break;
    case 5: scroll_rows(s, 5, 15, 1); s.set_cursor(7, 7); break;
    case 6: s.set_cursor(12, 40); break;  // the cursor alone moves
    case 7:  // changed and changed back between frames, and one corner cell
        put_text(s, 3, 0, "gone", 0x07);
        put_text(s, 3, 0, "XXXX", 0x07);
        s.put(24, 79, {'Z', 0x4F});
        break;
    case 8:  // rows alike: a scroll among copies of one row
        for (int r = 1; r < 24; ++r) put_text(s, r, 0, r % 3 ? "same" : "SAME", 0x07);
        break;
    case 9: scroll_rows(s, 1, 23, 2); put_text(s, 23, 0, "last", 0x07); s.set_cursor(23, 4); break;
    }
}

// The child: starts the console, draws a few cells, then reports every
// key, mouse press and state change until 'q' (stop) or 's' / 'a' (crash).
[[noreturn]] void child_main(int rep, const char* term) {
    setenv("LANG", "C.UTF-8", 1);
    auto con = platform::make_curses_console({0, 1, term});
    if (!con->start()) {
        report(rep, "start failed");
        _exit(2);
    }
    platform::Screen& s = platform::screen();
    s.rows = 25;
    s.fill({' ', 0x07});
    s.put(0, 0, {0xC9, 0x1F});  // double corner, bright white on blue
    s.put(0, 1, {0xCD, 0x1F});
    s.put(0, 2, {0xBB, 0x1F});
    s.put(1, 0, {0x01, 0x4E});  // smiling face, yellow on red
    s.put(1, 1, {0x82, 0x07});  // e acute
    s.put(24, 79, {'Z', 0x70});  // bottom-right cell, black on grey
    s.put(2, 0, {'b', 0x87});    // blinking grey on black
    s.set_cursor(5, 10);
    con->present(s);
    report(rep, "shown");
    bool small = false;
    bool scroll = false;
    int frames = 0;
    auto deadline = std::chrono::steady_clock::now() + kGiveUp;
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd p{con->input_fd(), POLLIN, 0};
        poll(&p, 1, 1000);
        con->pump();
        if (con->too_small() != small) {
            small = con->too_small();
            report(rep, small ? "small" : "big");
        }
        bool sl = (con->shift_flags() & platform::kScrollLock) != 0;
        if (sl != scroll) {
            scroll = sl;
            report(rep, scroll ? "scroll on" : "scroll off");
        }
        con->present(s);
        int x, y;
        if (con->mouse_presses(&x, &y) > 0) report(rep, "press " + std::to_string(x / 8) + "," + std::to_string(y / 8));
        if (con->mouse_releases(&x, &y) > 0) report(rep, "release " + std::to_string(x / 8) + "," + std::to_string(y / 8));
        while (con->key_waiting()) {
            bool alt = (con->shift_flags() & platform::kAlt) != 0;
            platform::Key k = con->read_key();
            if (k.ch == 'q') {
                con->stop();
                report(rep, "stopped");
                _exit(0);
            }
            if (k.ch == 'f') {
                frame_step(s, frames);
                con->present(s);
                report(rep, "frame " + std::to_string(frames++));
                continue;
            }
            if (k.ch == 's') raise(SIGSEGV);
            if (k.ch == 'a') abort();
            if (k.ch == 'b') {
                con->bell();
                report(rep, "bell");
                continue;
            }
            report(rep, std::to_string(k.ch) + ":" + std::to_string(k.scan) + (alt ? "+alt" : ""));
        }
    }
    _exit(3);
}

class PtyChild {
public:
    explicit PtyChild(const char* term = "xterm-256color", const char* no_color = nullptr) {
        int rep[2];
        EXPECT_EQ(pipe(rep), 0);
        winsize ws{};
        ws.ws_row = 25;
        ws.ws_col = 80;
        pid_ = forkpty(&master_, nullptr, nullptr, &ws);
        if (pid_ == 0) {
            close(rep[0]);
            if (no_color) setenv("NO_COLOR", no_color, 1);
            else unsetenv("NO_COLOR");
            child_main(rep[1], term);
        }
        close(rep[1]);
        report_ = rep[0];
    }
    ~PtyChild() {
        if (pid_ > 0 && !reaped_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        close(master_);
        close(report_);
    }

    // Reads terminal output and reports until the report `line` arrives.
    bool wait_for(const std::string& line) {
        auto deadline = std::chrono::steady_clock::now() + kGiveUp;
        while (std::chrono::steady_clock::now() < deadline) {
            size_t pos = reports_.find(line + "\n");
            if (pos != std::string::npos) {
                reports_.erase(0, pos + line.size() + 1);
                drain(0);
                return true;
            }
            pump(100);
        }
        ADD_FAILURE() << "no report \"" << line << "\"; got: " << reports_;
        return false;
    }
    // Reads the rest of the output and the exit status.
    int finish() {
        auto deadline = std::chrono::steady_clock::now() + kGiveUp;
        int status = -1;
        while (std::chrono::steady_clock::now() < deadline) {
            pump(50);
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                reaped_ = true;
                drain(0);
                return status;
            }
        }
        ADD_FAILURE() << "child did not end";
        return status;
    }
    void send(const std::string& bytes) {
        ASSERT_EQ(write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    void resize(int rows, int cols) {
        winsize ws{};
        ws.ws_row = static_cast<unsigned short>(rows);
        ws.ws_col = static_cast<unsigned short>(cols);
        ioctl(master_, TIOCSWINSZ, &ws);
    }
    void set_tty_modes(const termios& t) { tcsetattr(master_, TCSANOW, &t); }
    termios tty_modes() const {
        termios t{};
        tcgetattr(master_, &t);
        return t;
    }
    pid_t pid() const { return pid_; }
    const std::string& output() const { return out_; }
    // Another program drew on the terminal (the bytes join what it shows).
    void scribble(const std::string& bytes) { out_ += bytes; }
    // Takes up output that arrives within `ms` of the last.
    void settle(int ms) { drain(ms); }

private:
    void pump(int ms) {
        pollfd p[2] = {{master_, POLLIN, 0}, {report_, POLLIN, 0}};
        if (poll(p, 2, ms) <= 0) return;
        char buf[8192];
        if (p[0].revents & POLLIN) {
            ssize_t n = read(master_, buf, sizeof buf);
            if (n > 0) out_.append(buf, static_cast<size_t>(n));
        }
        if (p[1].revents & POLLIN) {
            ssize_t n = read(report_, buf, sizeof buf);
            if (n > 0) reports_.append(buf, static_cast<size_t>(n));
        }
    }
    void drain(int ms) {
        for (;;) {
            pollfd p{master_, POLLIN, 0};
            if (poll(&p, 1, ms) <= 0 || !(p.revents & POLLIN)) return;
            char buf[8192];
            ssize_t n = read(master_, buf, sizeof buf);
            if (n <= 0) return;
            out_.append(buf, static_cast<size_t>(n));
        }
    }

    pid_t pid_ = -1;
    int master_ = -1;
    int report_ = -1;
    bool reaped_ = false;
    std::string out_;
    std::string reports_;
};

// What a terminal shows after the given output.
class Vt : public rig::VtermScreen {
public:
    explicit Vt(const std::string& bytes, int rows = 25, int cols = 80) : VtermScreen(rows, cols) { feed(bytes); }
};

int indexed(const VTermColor& c) { return VTERM_COLOR_IS_INDEXED(&c) ? c.indexed.idx : -1; }

TEST(CursesConsole, PresentsCellsAndStopRestores) {
    PtyChild child;
    ASSERT_TRUE(child.wait_for("shown"));
    termios raw = child.tty_modes();
    EXPECT_EQ(raw.c_lflag & (ICANON | ECHO | ISIG), 0u);
    {
        Vt vt(child.output());
        EXPECT_TRUE(vt.alt());
        EXPECT_EQ(vt.ch(0, 0), 0x2554u);
        EXPECT_EQ(vt.ch(0, 1), 0x2550u);
        EXPECT_EQ(vt.ch(0, 2), 0x2557u);
        EXPECT_EQ(vt.ch(1, 0), 0x263Au);
        EXPECT_EQ(vt.ch(1, 1), 0x00E9u);
        EXPECT_EQ(vt.ch(24, 79), static_cast<uint32_t>('Z'));
        // PC blue (1) is curses blue (4); bright white is colour 15; PC red
        // (4) is curses red (1); PC brown+intensity (14) is bright yellow (11).
        EXPECT_EQ(indexed(vt.cell(0, 0).fg), 15);
        EXPECT_EQ(indexed(vt.cell(0, 0).bg), 4);
        EXPECT_EQ(indexed(vt.cell(1, 0).fg), 11);
        EXPECT_EQ(indexed(vt.cell(1, 0).bg), 1);
        EXPECT_EQ(indexed(vt.cell(24, 79).bg), 7);
        EXPECT_EQ(indexed(vt.cell(5, 5).fg), 7);  // grey on black, not the terminal's default
        EXPECT_EQ(indexed(vt.cell(5, 5).bg), 0);
        EXPECT_TRUE(vt.cell(2, 0).attrs.blink);
        EXPECT_FALSE(vt.cell(0, 0).attrs.bold);
        EXPECT_EQ(vt.cursor().row, 5);
        EXPECT_EQ(vt.cursor().col, 10);
    }
    EXPECT_NE(child.output().find("\033[?1006h"), std::string::npos);  // SGR mouse on
    EXPECT_NE(child.output().find("\033[>4;1m"), std::string::npos);   // modified keys reported
    child.send("q");
    ASSERT_TRUE(child.wait_for("stopped"));
    termios back = child.tty_modes();
    EXPECT_EQ(back.c_lflag & (ICANON | ECHO | ISIG), static_cast<tcflag_t>(ICANON | ECHO | ISIG));
    int status = child.finish();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    Vt vt(child.output());
    EXPECT_FALSE(vt.alt());
    EXPECT_NE(child.output().rfind("\033[?1006l"), std::string::npos);
    EXPECT_NE(child.output().rfind("\033[>4m"), std::string::npos);
}

// Terminal differences: 8 colours show intensity as bold; without colours a
// light background is reverse video.
// Every change reaches the terminal, frame after frame: scrolled regions,
// a colour change alone, rows changed and changed back, rows that are
// alike, the cursor.
TEST(CursesConsole, EveryFrameShowsTheScreenAsItIs) {
    PtyChild child;
    ASSERT_TRUE(child.wait_for("shown"));
    platform::Screen model;
    platform::TermFlags flags;
    flags.color = flags.colors16 = true;
    for (int n = 0; n < kFrameSteps; ++n) {
        SCOPED_TRACE("frame " + std::to_string(n));
        frame_step(model, n);
        child.send("f");
        ASSERT_TRUE(child.wait_for("frame " + std::to_string(n)));
        child.settle(20);
        Vt vt(child.output());
        int wrong = 0;
        for (int r = 0; r < 25; ++r) {
            for (int c = 0; c < platform::kCols; ++c) {
                const platform::Cell cell = model.at(r, c);
                const VTermScreenCell got = vt.cell(r, c);
                uint32_t ch = got.chars[0] ? got.chars[0] : ' ';
                const bool same = ch == platform::cp437_to_unicode(cell.ch) &&
                                  indexed(got.fg) == platform::curses_color_of_pc(cell.attr & 0x0F) &&
                                  indexed(got.bg) == platform::curses_color_of_pc((cell.attr >> 4) & 7);
                if (!same && wrong++ < 3) ADD_FAILURE() << "cell " << r << "," << c;
            }
        }
        EXPECT_EQ(wrong, 0);
        EXPECT_EQ(vt.cursor().row, model.cursor_row);
        EXPECT_EQ(vt.cursor().col, model.cursor_col);
    }
    child.send("q");
    EXPECT_TRUE(child.wait_for("stopped"));
    child.finish();
}

TEST(CursesConsole, FewerColoursAndMonochrome) {
    {
        PtyChild child("xterm");
        ASSERT_TRUE(child.wait_for("shown"));
        Vt vt(child.output());
        EXPECT_EQ(vt.ch(0, 0), 0x2554u);
        EXPECT_EQ(indexed(vt.cell(0, 0).fg), 7);
        EXPECT_TRUE(vt.cell(0, 0).attrs.bold);
        EXPECT_EQ(indexed(vt.cell(0, 0).bg), 4);
        EXPECT_EQ(indexed(vt.cell(1, 0).fg), 3);
        EXPECT_EQ(indexed(vt.cell(5, 5).bg), 0);
        child.send("q");
        EXPECT_TRUE(child.wait_for("stopped"));
        child.finish();
    }
    {
        PtyChild child("vt100");
        ASSERT_TRUE(child.wait_for("shown"));
        Vt vt(child.output());
        EXPECT_EQ(vt.ch(0, 0), 0x2554u);
        EXPECT_TRUE(vt.cell(0, 0).attrs.reverse);
        EXPECT_TRUE(vt.cell(0, 0).attrs.bold);
        EXPECT_FALSE(vt.cell(5, 5).attrs.reverse);
        EXPECT_TRUE(vt.cell(24, 79).attrs.reverse);
        child.send("q");
        EXPECT_TRUE(child.wait_for("stopped"));
        child.finish();
    }
    // NO_COLOR on a colour terminal: no colour at all, the monochrome rules;
    // set but empty it asks for nothing.
    for (const char* value : {"1", ""}) {
        SCOPED_TRACE(value);
        const bool none = *value != '\0';
        PtyChild child("xterm-256color", value);
        ASSERT_TRUE(child.wait_for("shown"));
        Vt vt(child.output());
        EXPECT_EQ(vt.cell(0, 0).attrs.reverse, none);
        EXPECT_EQ(indexed(vt.cell(1, 0).bg), none ? -1 : 1);
        EXPECT_EQ(vt.cell(24, 79).attrs.reverse, none);
        child.send("q");
        EXPECT_TRUE(child.wait_for("stopped"));
        child.finish();
    }
}

TEST(CursesConsole, KeysAndMouseArriveDecoded) {
    PtyChild child;
    ASSERT_TRUE(child.wait_for("shown"));
    child.send("\x1b");  // a lone ESC is Esc once the wait for more is over
    EXPECT_TRUE(child.wait_for("27:1"));
    child.send("\x1b[A\x1bx\x03");
    EXPECT_TRUE(child.wait_for("0:72"));
    EXPECT_TRUE(child.wait_for("0:45+alt"));
    EXPECT_TRUE(child.wait_for("3:46"));  // Ctrl-C is a key, not a signal
    child.send("\x1b[<0;10;5M\x1b[<0;12;6m");
    EXPECT_TRUE(child.wait_for("press 9,4"));
    EXPECT_TRUE(child.wait_for("release 11,5"));
    child.send("\x1b[24;3~");
    EXPECT_TRUE(child.wait_for("scroll on"));
    child.send("\xc3\xa9");
    EXPECT_TRUE(child.wait_for("130:0"));
    size_t before = child.output().size();
    child.send("b");
    EXPECT_TRUE(child.wait_for("bell"));
    EXPECT_NE(child.output().find('\a', before), std::string::npos);
    child.send("q");
    EXPECT_TRUE(child.wait_for("stopped"));
    child.finish();
}

TEST(CursesConsole, SmallTerminalShowsNoticeUntilResized) {
    PtyChild child;
    ASSERT_TRUE(child.wait_for("shown"));
    child.resize(20, 60);
    ASSERT_TRUE(child.wait_for("small"));
    child.send("x");  // one more round, so the notice has been written
    ASSERT_TRUE(child.wait_for("120:45"));
    EXPECT_NE(Vt(child.output(), 20, 60).row_text(10).find("at least 80x25"), std::string::npos);
    child.resize(25, 80);
    ASSERT_TRUE(child.wait_for("big"));
    child.send("x");  // one more round, so the redraw has been written
    ASSERT_TRUE(child.wait_for("120:45"));
    Vt vt(child.output());
    EXPECT_EQ(vt.ch(0, 0), 0x2554u);
    EXPECT_EQ(vt.ch(24, 79), static_cast<uint32_t>('Z'));
    child.send("q");
    EXPECT_TRUE(child.wait_for("stopped"));
    child.finish();
}

// Stopped from outside and continued after a shell reset the modes: raw
// input again, and the screen drawn again.
TEST(CursesConsole, ContinueAfterStopRestoresModes) {
    PtyChild child;
    ASSERT_TRUE(child.wait_for("shown"));
    termios raw = child.tty_modes();
    kill(child.pid(), SIGSTOP);
    termios cooked = raw;
    cooked.c_lflag |= ICANON | ECHO | ISIG;
    child.set_tty_modes(cooked);
    kill(child.pid(), SIGCONT);
    child.send("x");  // in canonical mode this would wait for a newline
    ASSERT_TRUE(child.wait_for("120:45"));
    EXPECT_EQ(child.tty_modes().c_lflag & (ICANON | ECHO | ISIG), 0u);
    child.send("q");
    EXPECT_TRUE(child.wait_for("stopped"));
    child.finish();
}

// Stopped, a shell drew over the screen; once continued everything is drawn
// again, though the screen did not change.
TEST(CursesConsole, ContinueRedrawsEverything) {
    PtyChild child;
    ASSERT_TRUE(child.wait_for("shown"));
    kill(child.pid(), SIGSTOP);
    child.scribble("\033[0m\033[H\033[2J$ ls\r\nfile\r\n$ fg\033[?25l\033[4;9r");
    kill(child.pid(), SIGCONT);
    child.send("x");
    ASSERT_TRUE(child.wait_for("120:45"));
    child.settle(20);
    Vt vt(child.output());
    EXPECT_EQ(vt.ch(0, 0), 0x2554u);
    EXPECT_EQ(vt.ch(0, 2), 0x2557u);
    EXPECT_EQ(vt.ch(1, 0), 0x263Au);
    EXPECT_EQ(vt.ch(1, 1), 0x00E9u);
    EXPECT_EQ(vt.row_text(0).find("ls"), std::string::npos);
    EXPECT_EQ(vt.row_text(1).find("file"), std::string::npos);
    EXPECT_EQ(vt.ch(2, 0), static_cast<uint32_t>('b'));
    EXPECT_EQ(vt.ch(24, 79), static_cast<uint32_t>('Z'));
    EXPECT_EQ(indexed(vt.cell(1, 2).bg), 0);  // the shell's text gone, grey on black again
    EXPECT_EQ(indexed(vt.cell(1, 2).fg), 7);
    EXPECT_EQ(vt.cursor().row, 5);
    EXPECT_EQ(vt.cursor().col, 10);
    child.send("q");
    EXPECT_TRUE(child.wait_for("stopped"));
    child.finish();
}

// A termination or crash signal puts the terminal back before the process dies.
TEST(CursesConsole, SignalsRestoreTheTerminal) {
    struct Case {
        int sig;
        const char* key;  // what makes the child crash, or null to send the signal
    };
    const Case cases[] = {{SIGTERM, nullptr}, {SIGHUP, nullptr}, {SIGSEGV, "s"}, {SIGABRT, "a"}};
    for (const Case& c : cases) {
        PtyChild child;
        ASSERT_TRUE(child.wait_for("shown"));
        if (c.key) child.send(c.key);
        else kill(child.pid(), c.sig);
        int status = child.finish();
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.sig) << strsignal(c.sig) << " " << status;
        Vt vt(child.output());
        EXPECT_FALSE(vt.alt()) << strsignal(c.sig);
        termios back = child.tty_modes();
        EXPECT_EQ(back.c_lflag & (ICANON | ECHO), static_cast<tcflag_t>(ICANON | ECHO)) << strsignal(c.sig);
    }
}

}  // namespace
