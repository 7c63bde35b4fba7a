// The script interpreter on an environment that does nothing and on the
// program's own: lines a second on a loop that never waits
// (items_per_second; the goal is a million and more), and received bytes a
// second that IN scans for its text (bytes_per_second), so the interpreter
// is never why a wait misses what the line brings.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/clock.h"
#include "script/context.h"
#include "script/engine.h"
#include "script/program_env.h"
#include "term/linebuf.h"

namespace {

class NullEnv : public ScriptEnv {
public:
    long lines_left = 0;  // Esc once they are run
    std::string rx;       // what IN reads
    size_t rx_at = 0;

    bool read_file(const std::string&, std::string*, size_t) override { return false; }
    std::string fallback_file(const std::string&, int) override { return ""; }
    bool file_exists(const std::string&) override { return false; }
    int rx_getc() override { return rx_at < rx.size() ? static_cast<uint8_t>(rx[rx_at++]) : -1; }
    void send(std::string_view) override {}
    void show_received(uint8_t b) override { benchmark::DoNotOptimize(b); }
    uint64_t now_ms() override { return 0; }
    uint64_t ms_of_day() override { return 0; }
    void wait(uint64_t) override {}
    ScriptKey poll_key() override { return ScriptKey::None; }
    void wait_key() override {}
    ScriptKey between_lines() override { return --lines_left > 0 ? ScriptKey::None : ScriptKey::Esc; }
    void show(std::string_view) override {}
    void linebuf_add(std::string_view) override {}
    void clear_screen() override {}
    void status(const char*) override {}
    void error(const std::string&) override {}
    bool local_echo() override { return false; }
    void set_local_echo(bool) override {}
    ScriptLineFormat line_format() override { return {}; }
    int set_line_format(const ScriptLineFormat&) override { return 0; }
    int set_flow(ScriptFlow, bool) override { return 0; }
    std::string account(AccountItem) override { return "x"; }
    int dial(const std::string&) override { return 1; }
    int transfer(ScriptXfer, XferProtocolId, const std::string&) override { return 1; }
};

// A loop of commands that never wait: a label, then lines that do their
// work without the line or the clock, then the GOTO back.
void BM_LoopLines(benchmark::State& state) {
    const char* scripts[] = {
        "loop:\nCLEARSTRING\nGOTO loop:\n",
        "; a comment first\nloop:\nIF INSTRING=\"x\" GOTO out:\nOUT \"a\\13\"\nCLEARSTRING\nGOTO loop:\nout:\n",
    };
    NullEnv env;
    ScriptInString in;
    ScriptEngine engine(env, in);
    engine.load_bytes(scripts[state.range(0)]);
    constexpr long kLines = 1 << 20;
    long lines = 0;
    for (auto _ : state) {
        env.lines_left = kLines;
        engine.run();
        lines += kLines;
    }
    state.SetItemsProcessed(lines);
}
BENCHMARK(BM_LoopLines)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// IN over a long stream that holds its text only at the end.
void BM_InScan(benchmark::State& state) {
    NullEnv env;
    env.rx = std::string(1 << 20, 'z') + "Password:";
    ScriptInString in;
    ScriptEngine engine(env, in);
    engine.load_bytes("IN \"Password:\" 10\n");
    for (auto _ : state) {
        env.rx_at = 0;
        env.lines_left = 2;
        engine.run();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * env.rx.size()));
}
BENCHMARK(BM_InScan)->Unit(benchmark::kMillisecond);

// The same loops through the program's environment (headless console):
// the keyboard looked at every 64 lines, ECHO drawn on the terminal
// screen and stored in the line buffer.
class CountingEnv : public ProgramScriptEnv {
public:
    long lines_left = 0;
    ScriptKey between_lines() override {
        if (--lines_left <= 0) return ScriptKey::Esc;
        return ProgramScriptEnv::between_lines();
    }
};

void BM_ProgramLoop(benchmark::State& state) {
    const char* scripts[] = {
        "loop:\nCLEARSTRING\nGOTO loop:\n",
        "loop:\nECHO \"a line of text\"\nGOTO loop:\n",
    };
    platform::clock_use_virtual();
    lb_init();
    CountingEnv env;
    ScriptEngine engine(env, script::context().instring);
    engine.load_bytes(scripts[state.range(0)]);
    constexpr long kLines = 1 << 18;
    long lines = 0;
    for (auto _ : state) {
        env.lines_left = kLines;
        engine.run();
        lines += kLines;
    }
    state.SetItemsProcessed(lines);
    platform::clock_use_real();
}
BENCHMARK(BM_ProgramLoop)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
