// The ncursesw back end. ncurses finds the terminal's capabilities, sets
// its modes and enters and leaves full-screen mode; every frame is drawn by
// our own writer (term_writer), in one write. Input is read from the
// terminal descriptor directly and decoded by keydecode, so Alt as ESC
// prefix or meta, the lone ESC and the mouse reports are ours to handle.
#include <curses.h>
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <sys/epoll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/curses_style.h"
#include "platform/keydecode.h"
#include "platform/screen.h"
#include "platform/signals.h"
#include "platform/term_caps.h"
#include "platform/term_writer.h"


namespace platform {
namespace {

// How long the rest of an escape sequence may take to arrive; a lone ESC
// is Esc after this.
constexpr int kEscWaitMs = 50;
constexpr const char* kMouseOn = "\033[?1000h\033[?1002h\033[?1006h";
constexpr const char* kMouseOff = "\033[?1006l\033[?1002l\033[?1000l";
// Bracketed paste on while the program runs: a paste arrives as one event
// (InputDecoder), which the program paces to the line.
constexpr const char* kPasteOn = "\033[?2004h";
constexpr const char* kPasteOff = "\033[?2004l";
constexpr const char* kModifyKeysOn = "\033[>4;1m";
constexpr const char* kModifyKeysOff = "\033[>4m";

// SIGWINCH and SIGCONT reach the wait through this pipe: 'w' for a resize,
// 'c' for a continue after the process was stopped from outside. A signal
// handler is given nothing, so this is the process's, not a context's.
int g_signal_pipe[2] = {-1, -1};

void on_signal(int sig) {
    int saved = errno;
    char c = sig == SIGCONT ? 'c' : 'w';
    [[maybe_unused]] ssize_t n = write(g_signal_pipe[1], &c, 1);
    errno = saved;
}

std::string cap(const char* name) {
    char* s = tigetstr(const_cast<char*>(name));
    if (s == nullptr || s == reinterpret_cast<char*>(-1)) return {};
    return strip_padding(s);
}

void write_all(int fd, const std::string& s) {
    const char* p = s.data();
    size_t left = s.size();
    while (left > 0) {
        ssize_t n = write(fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        p += n;
        left -= static_cast<size_t>(n);
    }
}

bool locale_is_utf8() {
    const char* cs = nl_langinfo(CODESET);
    return cs && (std::strcmp(cs, "UTF-8") == 0 || std::strcmp(cs, "utf8") == 0);
}

class CursesConsole : public Console {
public:
    explicit CursesConsole(const CursesOptions& o) : opt_(o) {}
    ~CursesConsole() override { stop(); }

    bool start() override;
    void stop() override;
    void present(Screen& s) override;
    int input_fd() const override { return epoll_fd_; }
    void pump() override;
    void bell() override {
        ++bells_;
        if (active_) beep();
    }
    bool too_small() const override { return too_small_; }
    bool shows_color() const override { return flags_.color; }
    void set_monochrome(bool on) override;

private:
    void init_colors();
    void build_styles();
    void read_size();
    void handle_resize();
    void handle_continue();
    void show_notice(const Screen& s);
    void write_frame();
    bool read_input();
    void deliver(const std::vector<DecodedInput>& ds);

    CursesOptions opt_;
    bool active_ = false;
    FILE* out_ = nullptr;
    FILE* in_ = nullptr;
    SCREEN* scr_ = nullptr;
    termios saved_{};
    struct sigaction old_winch_{};
    struct sigaction old_cont_{};
    termios raw_{};
    std::string modes_on_;  // private modes set at start, set again after a stop
    int epoll_fd_ = -1;
    bool input_open_ = false;
    TermFlags flags_;
    TermCaps caps_;
    // What the terminal shows and how to change it; frames go through it.
    TermWriter writer_;
    InputDecoder decoder_;
    int term_rows_ = 0, term_cols_ = 0;
    bool too_small_ = false;
    bool notice_shown_ = false;
    int drawn_rows_ = 0;  // screen rows the terminal shows now
    std::string cursor_style_reset_;
};

bool CursesConsole::start() {
    if (active_) return true;
    if (!isatty(opt_.in_fd) || tcgetattr(opt_.in_fd, &saved_) != 0) return false;

    std::setlocale(LC_CTYPE, "");
    if (!locale_is_utf8()) std::setlocale(LC_CTYPE, "C.UTF-8");
    flags_.utf8 = locale_is_utf8();

    install_terminal_restore();
    if (g_signal_pipe[0] < 0 && pipe2(g_signal_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return false;
    struct sigaction sa{};
    sa.sa_handler = on_signal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGWINCH, &sa, &old_winch_);
    sigaction(SIGCONT, &sa, &old_cont_);

    int out_copy = dup(opt_.out_fd);
    int in_copy = dup(opt_.in_fd);
    out_ = out_copy >= 0 ? fdopen(out_copy, "w") : nullptr;
    in_ = in_copy >= 0 ? fdopen(in_copy, "r") : nullptr;
    // Fully buffered: ncurses flushes once an update is complete, and a
    // line feed (its cursor-down on many terminals) must not flush the
    // stream of a terminal line by line.
    if (out_) setvbuf(out_, nullptr, _IOFBF, 1 << 16);
    if (out_ && in_) scr_ = newterm(opt_.term, out_, in_);
    if (!scr_) {
        if (out_) fclose(out_);
        else if (out_copy >= 0) close(out_copy);
        if (in_) fclose(in_);
        else if (in_copy >= 0) close(in_copy);
        out_ = in_ = nullptr;
        sigaction(SIGWINCH, &old_winch_, nullptr);
        sigaction(SIGCONT, &old_cont_, nullptr);
        return false;
    }
    set_term(scr_);
    raw();
    noecho();
    nonl();
    intrflush(stdscr, FALSE);
    meta(stdscr, TRUE);
    keypad(stdscr, TRUE);  // keypad transmit mode: the keypad sends its own codes
    leaveok(stdscr, FALSE);
    scrollok(stdscr, FALSE);
    typeahead(-1);  // never cut a refresh short because keys are waiting
    init_colors();
    caps_ = read_term_caps(!flags_.color ? 0 : flags_.colors16 ? 16 : 8);
    flags_.blink = !caps_.blink.empty();
    flags_.mouse = !cap("kmous").empty();
    std::string ss = cap("Ss");
    flags_.cursor_style = !ss.empty();
    cursor_style_reset_ = cap("Se");
    if (cursor_style_reset_.empty() && flags_.cursor_style) cursor_style_reset_ = "\033[0 q";
    writer_ = TermWriter(caps_, flags_.utf8);
    build_styles();
    decoder_ = InputDecoder(DecodeOptions{flags_.utf8});

    // Input straight from the descriptor, every byte as it comes.
    termios t{};
    tcgetattr(opt_.in_fd, &t);
    t.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | ICRNL | INLCR | IGNCR | ISTRIP | BRKINT | PARMRK);
    t.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
    t.c_cflag |= CS8;
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    tcsetattr(opt_.in_fd, TCSADRAIN, &t);
    raw_ = t;
    def_prog_mode();

    // ncurses' one refresh: full-screen mode and a cleared screen. From here
    // on only the writer draws; what ncurses buffered goes first.
    erase();
    refresh();
    fflush(out_);
    const char* term_name = opt_.term ? opt_.term : std::getenv("TERM");
    flags_.modify_other_keys = term_name && std::strncmp(term_name, "xterm", 5) == 0;
    modes_on_ = kPasteOn;
    if (flags_.mouse) modes_on_ += kMouseOn;
    if (flags_.modify_other_keys) modes_on_ += kModifyKeysOn;
    write_all(opt_.out_fd, modes_on_);

    std::string restore = kPasteOff;
    if (flags_.mouse) restore += kMouseOff;
    if (flags_.modify_other_keys) restore += kModifyKeysOff;
    restore += cursor_style_reset_ + cap("rmkx") + cap("sgr0") + cap("cnorm") + cap("rmcup");
    terminal_restore_arm(opt_.out_fd, restore, opt_.in_fd, saved_);

    epoll_fd_ = epoll_create1(EPOLL_CLOEXEC);
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.fd = opt_.in_fd;
    epoll_ctl(epoll_fd_, EPOLL_CTL_ADD, opt_.in_fd, &ev);
    input_open_ = true;
    ev.data.fd = g_signal_pipe[0];
    epoll_ctl(epoll_fd_, EPOLL_CTL_ADD, g_signal_pipe[0], &ev);

    mouse_.present = flags_.mouse;
    active_ = true;
    writer_.forget();
    read_size();
    writer_.wipe(screen().rows, kCols);
    screen().mark_all_dirty();
    return true;
}

void CursesConsole::set_monochrome(bool on) {
    if (on == monochrome_) return;
    monochrome_ = on;
    if (!active_) return;
    build_styles();
    screen().mark_all_dirty();
}

// Styles are strings of the terminal's own capabilities, made once here.
// Without sgr0 no attribute could be turned off again: colours alone then.
void CursesConsole::build_styles() {
    std::array<Pen, 256> pens = pens_of_attrs(flags_, monochrome_, pen_flags_without_color());
    if (caps_.sgr0.empty())
        for (Pen& p : pens) p.flags = 0;
    writer_.set_styles(pens);
}

// NO_COLOR (set and not empty) asks for no colour at all.
bool no_color_asked() {
    const char* v = std::getenv("NO_COLOR");
    return v != nullptr && *v != '\0';
}

void CursesConsole::init_colors() {
    flags_.color = has_colors() && !no_color_asked();
    if (!flags_.color) return;
    start_color();
    flags_.colors16 = COLORS >= 16 && COLOR_PAIRS >= pair_count(true);
    if (!flags_.colors16 && COLOR_PAIRS < pair_count(false)) {
        flags_.color = false;
        return;
    }
    int nfg = flags_.colors16 ? 16 : 8;
    for (int bg = 0; bg < 8; ++bg) {
        for (int fg = 0; fg < nfg; ++fg) {
            short p = pair_for(fg, bg, flags_.colors16);
            if (p == 0) assume_default_colors(curses_color_of_pc(fg), curses_color_of_pc(bg));
            else init_pair(p, curses_color_of_pc(fg), curses_color_of_pc(bg));
        }
    }
}

void CursesConsole::stop() {
    if (!active_) return;
    active_ = false;
    terminal_restore_disarm();
    std::string off;
    if (flags_.mouse) off += kMouseOff;
    if (flags_.modify_other_keys) off += kModifyKeysOff;
    if (writer_.cursor_style() >= 0) off += cursor_style_reset_;
    off += caps_.sgr0 + caps_.cnorm;
    writer_.discard();
    fflush(out_);
    write_all(opt_.out_fd, off);
    curs_set(1);
    endwin();
    delscreen(scr_);
    scr_ = nullptr;
    fclose(out_);
    fclose(in_);
    out_ = in_ = nullptr;
    tcsetattr(opt_.in_fd, TCSADRAIN, &saved_);
    sigaction(SIGWINCH, &old_winch_, nullptr);
    sigaction(SIGCONT, &old_cont_, nullptr);
    if (epoll_fd_ >= 0) close(epoll_fd_);
    epoll_fd_ = -1;
}

void CursesConsole::read_size() {
    winsize ws{};
    if (ioctl(opt_.out_fd, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
        term_rows_ = ws.ws_row;
        term_cols_ = ws.ws_col;
    } else {
        term_rows_ = LINES;
        term_cols_ = COLS;
    }
    // ncurses keeps the size for where endwin leaves the cursor.
    if (term_rows_ != LINES || term_cols_ != COLS) resizeterm(term_rows_, term_cols_);
    too_small_ = term_rows_ < 25 || term_cols_ < kCols;
    writer_.set_size(term_rows_, term_cols_);
}

// Everything shown is forgotten and drawn again on a cleared terminal.
void CursesConsole::handle_resize() {
    read_size();
    writer_.wipe(screen().rows, kCols);
    notice_shown_ = false;
    drawn_rows_ = 0;
    screen().mark_all_dirty();
}

// Whoever ran while we were stopped may have changed the terminal modes
// and the screen.
void CursesConsole::handle_continue() {
    tcsetattr(opt_.in_fd, TCSADRAIN, &raw_);
    std::string again = cap("smcup") + cap("smkx") + modes_on_;
    fflush(out_);
    write_all(opt_.out_fd, again);
    writer_.forget();
    handle_resize();
}

void CursesConsole::show_notice(const Screen& s) {
    if (notice_shown_) return;
    writer_.wipe();
    char text[96];
    std::snprintf(text, sizeof text, "Please make the terminal at least %dx%d (it is %dx%d).", kCols,
                  s.rows, term_cols_, term_rows_);
    int len = static_cast<int>(std::strlen(text));
    int row = term_rows_ / 2;
    int col = len < term_cols_ ? (term_cols_ - len) / 2 : 0;
    writer_.text_at(row, col, text, 0x07);
    writer_.hide_cursor();
    notice_shown_ = true;
}

// The frame goes out in one write, after anything ncurses still holds.
void CursesConsole::write_frame() {
    if (writer_.pending().empty()) return;
    fflush(out_);
    writer_.flush(opt_.out_fd);
}

void CursesConsole::present(Screen& s) {
    if (!active_) {
        // Not started: nothing to show, and nothing the wait should keep
        // coming back for (start() marks everything dirty again).
        s.row_dirty.fill(false);
        s.cursor_dirty = false;
        return;
    }
    int rows = s.rows;
    if (term_rows_ < rows || term_cols_ < kCols) {
        show_notice(s);
        too_small_ = true;
    } else {
        if (notice_shown_) {
            notice_shown_ = false;
            writer_.wipe(rows, kCols);
            s.mark_all_dirty();
        }
        if (rows < drawn_rows_) writer_.clear_from(rows);  // fewer rows than before
        drawn_rows_ = rows;
        writer_.draw(s);
        // Blinking block for a tall cursor, blinking underline for a thin one.
        if (flags_.cursor_style && !s.cursor_hidden())
            writer_.set_cursor_style(s.cursor_end - s.cursor_start >= 3 ? 1 : 3);
    }
    s.row_dirty.fill(false);
    s.cursor_dirty = false;
    write_frame();
}

bool CursesConsole::read_input() {
    if (!input_open_) return false;
    bool got = false;
    uint8_t buf[4096];
    for (;;) {
        pollfd p{opt_.in_fd, POLLIN, 0};
        if (poll(&p, 1, 0) <= 0 || !(p.revents & (POLLIN | POLLHUP | POLLERR))) break;
        ssize_t n = read(opt_.in_fd, buf, sizeof buf);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n <= 0) {
            // The terminal went away: stop watching it, or the wait would spin.
            epoll_ctl(epoll_fd_, EPOLL_CTL_DEL, opt_.in_fd, nullptr);
            input_open_ = false;
            break;
        }
        decoder_.feed(buf, static_cast<size_t>(n));
        got = true;
        if (static_cast<size_t>(n) < sizeof buf) break;
    }
    return got;
}

void CursesConsole::deliver(const std::vector<DecodedInput>& ds) {
    for (const DecodedInput& d : ds) {
        if (d.action == DecodedInput::ToggleScrollLock) {
            toggle_scroll_lock();
        } else if (d.action == DecodedInput::Paste) {
            push_paste(d.text);
        } else if (d.action == DecodedInput::Event) {
            InputEvent e = d.event;
            if (e.kind == InputEvent::MousePress || e.kind == InputEvent::MouseRelease ||
                e.kind == InputEvent::MouseMove) {
                e.x = std::min(e.x, kCols - 1);
                e.y = std::min(e.y, screen().rows - 1);
            }
            push(e);
        }
    }
}

void CursesConsole::pump() {
    if (!active_) return;
    // One look at both descriptors: only what is ready is read.
    epoll_event ready[2];
    bool signalled = false, typed = false;
    const int nready = epoll_wait(epoll_fd_, ready, 2, 0);
    for (int i = 0; i < nready; ++i) (ready[i].data.fd == g_signal_pipe[0] ? signalled : typed) = true;
    char got[64];
    bool resized = false, continued = false;
    for (ssize_t n; signalled && (n = read(g_signal_pipe[0], got, sizeof got)) > 0;) {
        for (ssize_t i = 0; i < n; ++i) (got[i] == 'c' ? continued : resized) = true;
    }
    if (continued) handle_continue();
    else if (resized) handle_resize();

    std::vector<DecodedInput> ds;
    if (typed) read_input();
    decoder_.decode(ds, false);
    // The start of an escape sequence: give the rest a moment to arrive.
    // Only a lone ESC (or Alt typed with '[' or 'O') waits the whole time.
    while (decoder_.pending()) {
        pollfd p{opt_.in_fd, POLLIN, 0};
        if (!input_open_ || poll(&p, 1, kEscWaitMs) <= 0) {
            decoder_.decode(ds, true);
            break;
        }
        if (!read_input()) {
            decoder_.decode(ds, true);
            break;
        }
        decoder_.decode(ds, false);
    }
    deliver(ds);
}

}  // namespace

std::unique_ptr<Console> make_curses_console(const CursesOptions& opt) {
    return std::make_unique<CursesConsole>(opt);
}

std::unique_ptr<Console> make_curses_console() { return make_curses_console(CursesOptions{}); }

}  // namespace platform
