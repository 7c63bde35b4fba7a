// Printing throughput: bytes through prn_char to a file destination.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "settings/setup.h"
#include "edit/print.h"
#include "platform/printer.h"

namespace {

void BM_PrnChar(benchmark::State& state) {
    std::string out = (std::filesystem::temp_directory_path() / "korvex-bench-print.prn").string();
    // The port chosen here must match the one given a destination and the one whose job is ended
    // below.
    live().printer_port = 0;
    platform::printer_set_destination(0, out);
    // Whole 56-byte lines are added until 4096 is reached, so the page is 74 lines, 4144 bytes.
    std::string page;
    while (page.size() < 4096) page += "The quick brown fox jumps over the lazy dog 0123456789\r\n";
    for (auto _ : state) {
        for (char c : page) benchmark::DoNotOptimize(prn_char(static_cast<uint8_t>(c)));
        // Ending the job and deleting its file stay untimed, and the output does not pile up
        // across iterations.
        state.PauseTiming();
        platform::printer_end_job(0);
        std::remove(out.c_str());
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(page.size()));
    platform::printer_set_destination(0, "");
}
BENCHMARK(BM_PrnChar);

}  // namespace
