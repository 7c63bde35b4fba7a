// The serial console's figures, in one run:
// - the receive pass over lines of text plain (no time stamps), with the
//   line buffer's time stamps, and through the hex view (its take, a draw
//   of its rows a chunk, and the terminal given the bytes after);
// - CPU while a device path is gone (a pty linked at a path, its master
//   closed and the link removed): the main loop and the re-plug watch over
//   30 s, with the main loop's wake-ups and the watch's events;
// - the time from the device appearing at the path (the link made) to the
//   line being open again;
// - a pty read at 3 Mbaud's pace (300000 bytes a second) through the real
//   reader and receive pass: CPU seconds per MiB and bytes lost.
#include <benchmark/benchmark.h>
#include <pty.h>
#include <sys/resource.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <cstdlib>
#include <string>

#include "app/context.h"
#include "app/hex_view.h"
#include "app/line_watch.h"
#include "app/main_loop.h"
#include "app/ports.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/idle.h"
#include "serial/com.h"
#include "serial/com_internal.h"
#include "serial/memory_line.h"
#include "serial/port_map.h"
#include "settings/setup.h"
#include "term/line_times.h"
#include "term/scr.h"
#include "ui/attrs.h"
#include "ui/row0.h"
#include "ui/wn.h"

namespace {

std::string text_chunk() {
    std::string s;
    int n = 0;
    while (s.size() < 3000) s += "line " + std::to_string(n++) + ": the quick brown fox jumps over the lazy dog\r\n";
    s.resize(3000);
    return s;
}

void open_memory_line() {
    platform::set_console(platform::make_headless_console());
    setup_defaults();
    com_close();
    com_set_port_spec(1, "memory");
    serial::memory_far(1).reset();
    open_live_port();
    scr_init();
}

enum class Path { Plain, TimeStamps, HexView };

void receive(benchmark::State& state, Path path) {
    open_memory_line();
    line_times().recording = path != Path::Plain;
    const std::string chunk = text_chunk();
    auto& far = serial::memory_far(1);
    wn_window* w = path == Path::HexView ? wn_popup(1, 1, 0, 78, 22, 7, 7) : nullptr;
    std::string held;
    for (auto _ : state) {
        state.PauseTiming();
        far.send(chunk);
        state.ResumeTiming();
        if (path == Path::HexView) {
            held.clear();
            hex_view_take(held);
            hex_view_draw(w);
            main_receive_bytes(reinterpret_cast<const uint8_t*>(held.data()), held.size());
        } else {
            while (main_receive_pass()) {
            }
        }
    }
    if (w) wn_close(w);
    line_times().recording = true;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * chunk.size()));
    com_close();
}

void BM_ConsoleReceivePlain(benchmark::State& s) { receive(s, Path::Plain); }
void BM_ConsoleReceiveTimeStamps(benchmark::State& s) { receive(s, Path::TimeStamps); }
void BM_ConsoleReceiveHexView(benchmark::State& s) { receive(s, Path::HexView); }
BENCHMARK(BM_ConsoleReceivePlain);
BENCHMARK(BM_ConsoleReceiveTimeStamps);
BENCHMARK(BM_ConsoleReceiveHexView);

double cpu_seconds() {
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    return static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
           static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
}

// The main loop until ok() or the deadline.
template <class F>
void loop_until(uint64_t deadline, F ok) {
    while (!ok() && platform::millis() < deadline) {
        while (main_pass()) {
        }
        if (ok()) break;
        platform::idle_until(deadline);
    }
}

// A pty whose slave is linked at a path, made and taken away at will.
struct LinkedPty {
    std::string dir, link;
    int master = -1;
    LinkedPty() {
        char tmpl[] = "/tmp/kx-replug-XXXXXX";
        dir = mkdtemp(tmpl);
        link = dir + "/tty";
    }
    ~LinkedPty() {
        gone();
        rmdir(dir.c_str());
    }
    void appear() {
        int slave = -1;
        char name[128];
        openpty(&master, &slave, name, nullptr, nullptr);
        termios t{};
        tcgetattr(master, &t);
        cfmakeraw(&t);
        tcsetattr(master, TCSANOW, &t);
        close(slave);
        [[maybe_unused]] int r = symlink(name, link.c_str());
    }
    void gone() {
        if (master >= 0) close(master);
        master = -1;
        unlink(link.c_str());
    }
};

// A console that presents as a terminal's does (the screen is clean after
// it), so the waits are the program's own, not a headless screen that
// stays dirty and wakes every frame.
class PresentingConsole : public platform::Console {
public:
    void present(platform::Screen& s) override {
        for (int r = 0; r < s.rows; ++r) s.row_dirty[r] = false;
        s.cursor_dirty = false;
    }
};

void start_on(LinkedPty& pty) {
    platform::clock_use_real();
    platform::set_console(std::make_unique<PresentingConsole>());
    setup_defaults();
    dlg_attrs_update();
    scr_init();
    row0_draw();
    com_close();
    pty.appear();
    com_set_port_spec(1, pty.link);
    open_live_port();
}

void BM_ConsoleGoneCpu(benchmark::State& state) {
    LinkedPty pty;
    start_on(pty);
    double cpu = 0, wakeups = 0, events = 0, seconds = 0;
    for (auto _ : state) {
        pty.gone();
        loop_until(platform::millis() + 5000, [] { return app::context().line_watch.replug.active(); });
        const uint64_t t0 = platform::millis();
        const double c0 = cpu_seconds();
        const uint64_t i0 = platform::idle_count();
        const uint64_t e0 = app::context().line_watch.replug.events();
        const char* secs = std::getenv("KX_GONE_SECONDS");
        loop_until(t0 + 1000 * static_cast<uint64_t>(secs ? std::atoi(secs) : 30), [] { return false; });
        seconds += static_cast<double>(platform::millis() - t0) / 1000;
        cpu += cpu_seconds() - c0;
        wakeups += static_cast<double>(platform::idle_count() - i0);
        events += static_cast<double>(app::context().line_watch.replug.events() - e0);
    }
    state.counters["cpu_percent"] = benchmark::Counter(seconds > 0 ? 100 * cpu / seconds : 0);
    state.counters["cpu_ms"] = benchmark::Counter(cpu * 1000);
    state.counters["wakeups"] = benchmark::Counter(wakeups);
    state.counters["watch_events"] = benchmark::Counter(events);
    com_close();
    com_set_port_spec(1, "");
}
BENCHMARK(BM_ConsoleGoneCpu)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

void BM_ConsoleReopenAfterReplug(benchmark::State& state) {
    LinkedPty pty;
    start_on(pty);
    double total_ms = 0, worst_ms = 0, count = 0;
    for (auto _ : state) {
        pty.gone();
        loop_until(platform::millis() + 5000, [] { return com_line_state() == LineState::Closed; });
        loop_until(platform::millis() + 20, [] { return false; });  // the watch is up and quiet
        const double t0 = static_cast<double>(platform::real_millis());
        pty.appear();
        loop_until(platform::millis() + 5000, [] { return com_line_state() == LineState::Open; });
        const double ms = static_cast<double>(platform::real_millis()) - t0;
        total_ms += ms;
        worst_ms = std::max(worst_ms, ms);
        ++count;
    }
    state.counters["reopen_ms_mean"] = benchmark::Counter(count > 0 ? total_ms / count : 0);
    state.counters["reopen_ms_max"] = benchmark::Counter(worst_ms);
    com_close();
    com_set_port_spec(1, "");
}
BENCHMARK(BM_ConsoleReopenAfterReplug)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

// 3 Mbaud 8N1 is 300000 bytes a second: the far end writes that pace (in
// 3000-byte pieces every 10 ms) for 4 s, the program's reader and receive
// pass take it into the terminal; CPU per MiB and what did not arrive.
void BM_ConsolePty3Mbaud(benchmark::State& state) {
    double cpu_per_mib = 0, lost = 0;
    for (auto _ : state) {
        int master = -1, slave = -1;
        char name[128];
        openpty(&master, &slave, name, nullptr, nullptr);
        termios t{};
        tcgetattr(master, &t);
        cfmakeraw(&t);
        tcsetattr(master, TCSANOW, &t);
        platform::clock_use_real();
        platform::set_console(platform::make_headless_console());
        setup_defaults();
        live().baud_code = 30000;
        live().rts_cts = 0;
        live().xon_xoff = 0;
        scr_init();
        com_close();
        com_set_port_spec(1, name);
        open_live_port();
        const std::string piece = text_chunk();
        const uint64_t received0 = com_received();
        const double c0 = cpu_seconds();
        size_t sent = 0;
        const uint64_t start = platform::millis();
        for (int i = 0; i < 400; ++i) {
            const uint64_t due = start + static_cast<uint64_t>(i) * 10;
            loop_until(due, [] { return false; });
            for (size_t off = 0; off < piece.size();) {
                const ssize_t w = write(master, piece.data() + off, piece.size() - off);
                if (w > 0) off += static_cast<size_t>(w);
                else loop_until(platform::millis() + 1, [] { return false; });
            }
            sent += piece.size();
        }
        loop_until(platform::millis() + 500, [&] { return com_received() - received0 >= sent; });
        const double cpu = cpu_seconds() - c0;
        const double got = static_cast<double>(com_received() - received0);
        cpu_per_mib += cpu / (got / (1024.0 * 1024.0));
        lost += static_cast<double>(sent) - got + static_cast<double>(serial::com_line().dropped());
        com_close();
        com_set_port_spec(1, "");
        close(slave);
        close(master);
    }
    state.counters["cpu_s_per_MiB"] = benchmark::Counter(cpu_per_mib, benchmark::Counter::kAvgIterations);
    state.counters["lost_bytes"] = benchmark::Counter(lost);
}
BENCHMARK(BM_ConsolePty3Mbaud)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

}  // namespace
