// Presentation through the curses back end into a pty, and key decoding.
#include <benchmark/benchmark.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/console.h"
#include "platform/keydecode.h"
#include "platform/screen.h"
#include "pty_sink.h"

namespace {

void fill(platform::Screen& s, int frame) {
    for (int r = 0; r < s.rows; ++r)
        for (int c = 0; c < platform::kCols; ++c)
            s.put(r, c, {static_cast<uint8_t>(32 + (frame + r * 7 + c) % 224),
                         static_cast<uint8_t>((frame + r + c / 8) & 0x7F)});
}

// The curses back end on xterm-256color into the sink's pty; null (and the
// benchmark skipped) when it does not start.
std::unique_ptr<platform::Console> start_console(PtySink& sink, benchmark::State& state) {
    setenv("LANG", "C.UTF-8", 1);
    auto con = platform::make_curses_console({sink.slave(), sink.slave(), "xterm-256color"});
    if (!con->start()) {
        state.SkipWithError("console did not start");
        return nullptr;
    }
    return con;
}

void BM_PresentFullScreen(benchmark::State& state) {
    PtySink sink;
    auto con = start_console(sink, state);
    if (!con) return;
    platform::Screen& s = platform::screen();
    s.rows = 25;
    int frame = 0;
    for (auto _ : state) {
        fill(s, frame++);
        con->present(s);
    }
    con->stop();
    state.SetItemsProcessed(state.iterations());  // frames
    state.SetBytesProcessed(state.iterations() * 25 * platform::kCols * 2);  // cell bytes
}
BENCHMARK(BM_PresentFullScreen)->Unit(benchmark::kMicrosecond);

// The common case: one row of terminal text changes between frames.
void BM_PresentOneRow(benchmark::State& state) {
    PtySink sink;
    auto con = start_console(sink, state);
    if (!con) return;
    platform::Screen& s = platform::screen();
    s.rows = 25;
    fill(s, 0);
    con->present(s);
    int frame = 0;
    for (auto _ : state) {
        int r = 1 + frame % 24;
        for (int c = 0; c < platform::kCols; ++c)
            s.put(r, c, {static_cast<uint8_t>('A' + (frame + c) % 26), 0x07});
        ++frame;
        con->present(s);
    }
    con->stop();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PresentOneRow)->Unit(benchmark::kMicrosecond);

// Terminal text streaming in: the rows between the menu bar and the status
// line scroll up by N and N new rows of text come in at the bottom, as a
// frame does while a line delivers N lines of text between two frames.
void BM_PresentScroll(benchmark::State& state) {
    PtySink sink;
    auto con = start_console(sink, state);
    if (!con) return;
    platform::Screen& s = platform::screen();
    s.rows = 25;
    fill(s, 0);
    con->present(s);
    const int n = static_cast<int>(state.range(0));
    constexpr int kTop = 1, kBot = 23;
    int line = 0;
    for (auto _ : state) {
        for (int r = kTop; r <= kBot - n; ++r) s.cells[r] = s.cells[r + n];
        for (int r = kBot - n + 1; r <= kBot; ++r, ++line) {
            const int len = 40 + line % 37;
            for (int c = 0; c < platform::kCols; ++c)
                s.put(r, c, {static_cast<uint8_t>(c < len ? 'a' + (line + c) % 26 : ' '), 0x07});
        }
        for (int r = kTop; r <= kBot; ++r) s.row_dirty[r] = true;
        s.set_cursor(kBot, 40 + (line - 1) % 37);
        con->present(s);
    }
    con->stop();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PresentScroll)->Arg(3)->Arg(7)->Unit(benchmark::kMicrosecond);

void BM_DecodeKeys(benchmark::State& state) {
    std::string chunk = "hello world\r\x1b[A\x1b[1;5D\x1bx\x1bOP\x1b[<0;10;5M\x1b[<0;10;5m\xc3\xa9\x1b[15;2~";
    std::string input;
    while (input.size() < 64 * 1024) input += chunk;
    std::vector<platform::DecodedInput> out;
    out.reserve(input.size());
    for (auto _ : state) {
        platform::InputDecoder dec;
        out.clear();
        dec.feed(reinterpret_cast<const uint8_t*>(input.data()), input.size());
        dec.decode(out, true);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(input.size()));
}
BENCHMARK(BM_DecodeKeys);

}  // namespace
