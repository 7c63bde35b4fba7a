// The receive path: bytes from the ring through TTY output into the cells,
// alone and with presentation through the curses back end into a pty.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "app/main_loop.h"
#include "app/ports.h"
#include "settings/setup.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/idle.h"
#include "pty_sink.h"
#include "serial/com.h"
#include "serial/memory_line.h"
#include "serial/port_map.h"
#include "term/scr.h"

namespace {

// Lines of text as a host prints them, 3000 bytes (below the XOFF mark).
std::string text_chunk() {
    std::string s;
    int n = 0;
    while (s.size() < 3000) {
        s += "line " + std::to_string(n++) + ": the quick brown fox jumps over the lazy dog\r\n";
    }
    s.resize(3000);
    return s;
}

void open_memory_line() {
    setup_defaults();
    com_close();
    com_set_port_spec(1, "memory");
    serial::memory_far(1).reset();
    open_live_port();
    scr_init();
}

// Feeds the ring with lines of text and drains it through the receive pass;
// with `present`, the screen goes out through curses at the frame rate.
void receive_loop(benchmark::State& state, bool present) {
    open_memory_line();
    const std::string chunk = text_chunk();
    auto& far = serial::memory_far(1);
    // Filling the ring is the reader thread's work, on another core in the
    // program: it is left out of the time.
    for (auto _ : state) {
        state.PauseTiming();
        far.send(chunk);
        state.ResumeTiming();
        while (main_receive_pass()) {
        }
        if (present) platform::idle_until(platform::millis());  // presents when a frame is due
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * chunk.size()));
    com_close();
}

void BM_ReceiveIntoCells(benchmark::State& state) {
    platform::set_console(platform::make_headless_console());
    receive_loop(state, false);
}
BENCHMARK(BM_ReceiveIntoCells);

void BM_ReceiveWithPresentation(benchmark::State& state) {
    PtySink sink;
    setenv("LANG", "C.UTF-8", 1);
    platform::CursesOptions opt;
    opt.in_fd = sink.slave();
    opt.out_fd = sink.slave();
    opt.term = "xterm-256color";
    platform::set_console(platform::make_curses_console(opt));
    platform::console().start();
    receive_loop(state, true);
    platform::console().stop();
    platform::set_console(platform::make_headless_console());
}
BENCHMARK(BM_ReceiveWithPresentation);

}  // namespace
