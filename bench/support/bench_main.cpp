// The benchmarks' main: the benchmarks of one program share one program
// context, made current before the first runs.
#include <benchmark/benchmark.h>

#include "app/context.h"

int main(int argc, char** argv) {
    platform::ScopedContext<app::Context> context;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
