// The interpreters' receive speed into cells (presentation excluded), on
// three deterministic streams, beside libvterm's screen layer on the same
// bytes when it is installed.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "platform/screen.h"
#include "term/ansi.h"
#include "term/term_screen.h"
#include "term/vt.h"

#ifdef KX_HAVE_VTERM
#include <vterm.h>
#endif

namespace {

// A small deterministic generator (xorshift) so every run sees the same bytes.
struct Rand {
    uint32_t s = 2463534242u;
    uint32_t next() {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        return s;
    }
    int below(int n) { return static_cast<int>(next() % static_cast<uint32_t>(n)); }
};

constexpr size_t kStreamSize = 1 << 20;

// Lines of ordinary text, 20 to 79 characters, CR LF.
std::string plain_text() {
    Rand r;
    std::string s;
    while (s.size() < kStreamSize) {
        int n = 20 + r.below(60);
        for (int i = 0; i < n; ++i) s.push_back(static_cast<char>(' ' + r.below(95)));
        s += "\r\n";
    }
    return s;
}

// ANSI art: colour changes every few cells, cursor positioning, CP437 blocks.
std::string ansi_art() {
    Rand r;
    const char blocks[] = "\xdb\xdc\xdf\xb0\xb1\xb2\xdd\xde";
    std::string s;
    while (s.size() < kStreamSize) {
        s += "\x1b[" + std::to_string(1 + r.below(24)) + ";" + std::to_string(1 + r.below(60)) + "H";
        for (int run = 0; run < 6; ++run) {
            s += "\x1b[" + std::string(r.below(2) ? "1;" : "0;") + std::to_string(30 + r.below(8)) +
                 ";" + std::to_string(40 + r.below(8)) + "m";
            int n = 1 + r.below(6);
            for (int i = 0; i < n; ++i) s.push_back(blocks[r.below(8)]);
        }
        if (r.below(8) == 0) s += "\x1b[" + std::to_string(1 + r.below(9)) + "C";
    }
    return s;
}

// A full-screen editor on a VT102: status line in reverse, scrolling with a
// region, insert and delete lines, line redraws, insert-mode typing.
std::string vt102_editor() {
    Rand r;
    std::string s = "\x1b[1;23r\x1b[H\x1b[2J";
    auto line = [&r] {
        std::string t;
        int n = 10 + r.below(60);
        for (int i = 0; i < n; ++i) t.push_back(static_cast<char>('a' + r.below(26)));
        return t;
    };
    while (s.size() < kStreamSize) {
        switch (r.below(6)) {
            case 0:  // scroll down one line at the bottom
                s += "\x1b[23;1H\n" + line();
                break;
            case 1:  // scroll back at the top
                s += "\x1b[1;1H\x1bM" + line();
                break;
            case 2:  // open and delete lines
                s += "\x1b[" + std::to_string(1 + r.below(22)) + ";1H\x1b[" +
                     std::to_string(1 + r.below(3)) + (r.below(2) ? "L" : "M");
                break;
            case 3:  // redraw a line
                s += "\x1b[" + std::to_string(1 + r.below(23)) + ";1H\x1b[K" + line();
                break;
            case 4:  // type in insert mode, delete characters
                s += "\x1b[" + std::to_string(1 + r.below(23)) + ";" + std::to_string(1 + r.below(40)) +
                     "H\x1b[4h" + line().substr(0, 5) + "\x1b[4l\x1b[2P";
                break;
            default:  // the status line
                s += "\x1b" "7\x1b[24;1H\x1b[7m-- INSERT -- " + line().substr(0, 20) + "\x1b[m\x1b[K\x1b" "8";
                break;
        }
    }
    return s;
}

const std::string& stream(int which) {
    static const std::string streams[3] = {plain_text(), ansi_art(), vt102_editor()};
    return streams[which];
}

const char* kNames[3] = {"plain", "ansi_art", "vt102_editor"};

// A cell screen of the benchmark's own and a terminal screen on it: colour,
// terminal area 1..24, cursor at row 1 column 0.
struct Screens {
    platform::Screen cells;
    TermScreen term{cells};
    Screens() {
        term.init();
        term.set_cursor(1, 0);
    }
};

// Feeds a stream as the receive pass does: each byte to put, the rest of a
// sequence pulled from the same buffer.
template <class Interp>
void feed(Interp& interp, const std::string& bytes, size_t& pos) {
    const size_t n = bytes.size();
    const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
    while (pos < n) interp.put(p[pos++]);
}

void BM_Tty(benchmark::State& state) {
    const std::string& s = stream(0);
    Screens screens;
    for (auto _ : state) {
        for (unsigned char c : s) screens.term.putc(c);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * s.size()));
}

void BM_Ansi(benchmark::State& state) {
    const std::string& s = stream(static_cast<int>(state.range(0)));
    state.SetLabel(kNames[state.range(0)]);
    Screens screens;
    size_t pos = 0;
    TermIo io;
    io.next_byte = [&]() -> int {
        return pos < s.size() ? static_cast<uint8_t>(s[pos++]) : -1;
    };
    AnsiInterp ansi(screens.term, io);
    for (auto _ : state) {
        pos = 0;
        feed(ansi, s, pos);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * s.size()));
}

void BM_Vt(benchmark::State& state) {
    const std::string& s = stream(static_cast<int>(state.range(0)));
    state.SetLabel(kNames[state.range(0)]);
    Screens screens;
    size_t pos = 0;
    TermIo io;
    io.next_byte = [&]() -> int {
        return pos < s.size() ? static_cast<uint8_t>(s[pos++]) : -1;
    };
    io.reply = [](const char*) {};
    VtInterp vt(screens.term, io);
    VtSettings settings;
    vt.reset(0, 1, settings, "");
    for (auto _ : state) {
        pos = 0;
        feed(vt, s, pos);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * s.size()));
}

BENCHMARK(BM_Tty);
BENCHMARK(BM_Ansi)->Arg(0)->Arg(1);
BENCHMARK(BM_Vt)->Arg(0)->Arg(2);

#ifdef KX_HAVE_VTERM
// libvterm with its screen layer (cells), 8-bit input so CP437 bytes are
// single characters as for us.
void BM_Libvterm(benchmark::State& state) {
    const std::string& s = stream(static_cast<int>(state.range(0)));
    state.SetLabel(kNames[state.range(0)]);
    VTerm* vt = vterm_new(24, 80);
    vterm_set_utf8(vt, 0);
    VTermScreen* screen = vterm_obtain_screen(vt);
    vterm_screen_reset(screen, 1);
    for (auto _ : state) {
        vterm_input_write(vt, s.data(), s.size());
        benchmark::ClobberMemory();
    }
    vterm_free(vt);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * s.size()));
}
BENCHMARK(BM_Libvterm)->Arg(0)->Arg(1)->Arg(2);
#endif

}  // namespace
