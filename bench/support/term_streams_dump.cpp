// Writes one of the receive benchmarks' streams to standard output, for the
// end-to-end benchmark (bench/rx_e2e.py): term_streams NAME BYTES.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "term_streams.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: term_streams plain|ansi_art|vt102_editor BYTES\n");
        return 2;
    }
    for (int i = 0; i < 3; ++i) {
        if (std::strcmp(argv[1], bench::kTermStreamNames[i]) != 0) continue;
        const std::string s = bench::term_stream(static_cast<bench::TermStream>(i),
                                                 std::strtoull(argv[2], nullptr, 10));
        return std::fwrite(s.data(), 1, s.size(), stdout) == s.size() ? 0 : 1;
    }
    std::fprintf(stderr, "term_streams: no stream %s\n", argv[1]);
    return 2;
}
