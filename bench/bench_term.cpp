// The interpreters' receive speed into cells (presentation excluded), on
// three deterministic streams, beside libvterm's screen layer on the same
// bytes when it is installed; and the same streams through the program's
// own byte source: the receive ring, the receive pass (line buffer, capture
// check, the emulation) and the byte source's transmit timer.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>
#include <algorithm>

#include "app/main_loop.h"
#include "app/ports.h"
#include "platform/console.h"
#include "platform/screen.h"
#include "serial/com.h"
#include "serial/memory_line.h"
#include "serial/port_map.h"
#include "settings/setup.h"
#include "term/scr.h"
#include "term/ansi.h"
#include "term/term_screen.h"
#include "term/vt.h"
#include "support/term_streams.h"
#include "support/xterm_sessions.h"

#ifdef KX_HAVE_VTERM
#include <vterm.h>
#endif

namespace {

constexpr size_t kStreamSize = 1 << 20;

// The three streams, and 3: the recorded xterm-256color sessions.
const std::string& stream(int which) {
    static const std::string streams[4] = {bench::plain_text(kStreamSize), bench::ansi_art(kStreamSize),
                                           bench::vt102_editor(kStreamSize),
                                           bench::xterm_sessions(kStreamSize, KX_RECORDINGS_DIR)};
    return streams[which];
}

const char* const kNames[4] = {bench::kTermStreamNames[0], bench::kTermStreamNames[1],
                               bench::kTermStreamNames[2], "xterm_sessions"};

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

// Arguments: the stream, then 1 for the Xterm emulation (0 VT102).
void BM_Vt(benchmark::State& state) {
    const std::string& s = stream(static_cast<int>(state.range(0)));
    const bool xterm = state.range(1) != 0;
    state.SetLabel(std::string(kNames[state.range(0)]) + (xterm ? " Xterm" : " VT102"));
    Screens screens;
    size_t pos = 0;
    TermIo io;
    io.next_byte = [&]() -> int {
        return pos < s.size() ? static_cast<uint8_t>(s[pos++]) : -1;
    };
    io.reply = [](const char*) {};
    VtInterp vt(screens.term, io);
    VtSettings settings;
    vt.set_xterm(xterm);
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
BENCHMARK(BM_Vt)->Args({0, 0})->Args({2, 0})->Args({2, 1})->Args({3, 0})->Args({3, 1});

// The stream cut into pieces that fit below the ring's high-water mark,
// each ending before an ESC (or anywhere in text without one), so that no
// sequence waits for the next piece.
std::vector<std::string_view> ring_pieces(const std::string& s) {
    constexpr size_t kPiece = 3000;
    std::vector<std::string_view> out;
    size_t pos = 0;
    while (pos < s.size()) {
        size_t end = std::min(s.size(), pos + kPiece);
        if (end < s.size()) {
            const size_t esc = s.rfind('\x1b', end);
            if (esc != std::string::npos && esc > pos) end = esc;
        }
        out.emplace_back(s.data() + pos, end - pos);
        pos = end;
    }
    return out;
}

// The receive pass on the program's own byte source: a piece goes into the
// ring of an in-memory line (the reader thread's work, on another core in
// the program; a copy, kept in the time) and main_receive_pass drains it into
// the line buffer and the cells, the interpreters pulling the rest of each
// sequence through the program's byte source with its transmit timer.
// Arguments: the stream, then the emulation (0 ANSI, 4 VT102, 6 Xterm).
void BM_ReceivePass(benchmark::State& state) {
    const std::string& s = stream(static_cast<int>(state.range(0)));
    const auto emulation = static_cast<int16_t>(state.range(1));
    state.SetLabel(std::string(kNames[state.range(0)]) +
                   (emulation == 0 ? " ANSI" : emulation == 6 ? " Xterm" : " VT102"));
    platform::set_console(platform::make_headless_console());
    setup_defaults();
    live().emulation = emulation;
    live().vt102 = emulation == 4 ? 1 : 0;
    com_close();
    com_set_port_spec(1, "memory");
    serial::memory_far(1).reset();
    open_live_port();
    scr_init();
    vt_reset_live();
    const std::vector<std::string_view> pieces = ring_pieces(s);
    auto& far = serial::memory_far(1);
    for (auto _ : state) {
        for (std::string_view piece : pieces) {
            far.send(piece);
            while (main_receive_pass()) {
            }
        }
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * s.size()));
    com_close();
}
BENCHMARK(BM_ReceivePass)
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({2, 4})
    ->Args({2, 6})
    ->Args({3, 4})
    ->Args({3, 6})
    ->Unit(benchmark::kMillisecond);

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
BENCHMARK(BM_Libvterm)->Arg(0)->Arg(1)->Arg(2)->Arg(3);
#endif

}  // namespace
