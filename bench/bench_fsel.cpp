// The file dialog's listing of large directories, and reading a help topic.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "ui/fsel_list.h"
#include "ui/help_file.h"

namespace {

void BM_ScanDirectory(benchmark::State& state) {
    std::string dir = (std::filesystem::temp_directory_path() / "korvex-bench-XXXXXX").string();
    if (!mkdtemp(dir.data())) {
        // mkdtemp fills in the X's inside dir itself, so the later paths use the finished name.
        state.SkipWithError("mkdtemp");
        return;
    }
    const int n = static_cast<int>(state.range(0));
    // 7919 is prime and divides none of the counts used, so i * 7919 % n gives each number below n
    // once, in scrambled order: for n = 100, file0, file19, file38. A multiple of 7919 would give
    // only file0.txt.
    for (int i = 0; i < n; ++i) std::ofstream(dir + "/file" + std::to_string(i * 7919 % n) + ".txt") << "x";
    std::vector<fsel_entry> listing;
    for (auto _ : state) {
        fsel_scan(dir, "*.TXT", listing);
        benchmark::DoNotOptimize(listing.data());
    }
    state.SetItemsProcessed(state.iterations() * n);
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_ScanDirectory)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_ReadHelpTopic(benchmark::State& state) {
    const std::string dir = std::string(KX_SOURCE_DATA_DIR);
    std::vector<help_topic_entry> index;
    help_read_index(dir + "/help.ndx", index);
    size_t lines = 0;
    // An iteration reads every indexed topic, so the time is per pass but the item rate per topic.
    for (auto _ : state)
        for (const auto& e : index) lines += help_read_topic(dir + "/help.dat", e.offset).size();
    benchmark::DoNotOptimize(lines);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(index.size()));
}
BENCHMARK(BM_ReadHelpTopic)->Unit(benchmark::kMicrosecond);

}  // namespace
