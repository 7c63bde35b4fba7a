// Kermit efficiency over the simulated line: file bytes / (seconds on the
// line x baud / 10), from the first file header to the last byte. Our send
// to C-Kermit, C-Kermit's send to us, and C-Kermit to C-Kermit on the same
// line (packet length 90, the same window), also with C-Kermit prefixing
// every control character as our encoding does, windowed and stop and wait,
// with a round-trip delay and with one byte in 2000 corrupted.
//
// Run by hand (each case takes seconds to tens of seconds):
//   build/bench/bench_kermit --benchmark_filter=Kermit
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "interop/kermit_peer.cpp"  // the pty line and peer helpers, compiled in
#include "interop/kermit_session.h"
#include "platform/console.h"

namespace {

std::string make_dir() {
    char t[] = "/tmp/bench_kermit_XXXXXX";
    return mkdtemp(t) ? t : "/tmp";
}

void remove_dir(const std::string& d) {
    std::string cmd = "rm -rf '" + d + "'";
    [[maybe_unused]] int r = std::system(cmd.c_str());
}

// What our own encoding allows when the line never idles: file bytes over
// the characters of the data packets (each field of at most 84 characters
// plus MARK, LEN, SEQ, TYPE, three check characters and EOL).
double encoding_bound(const std::string& data) {
    kermit::KermitParams p;
    p.rpt_on = true;  // both C-Kermit and we offer "~"
    kermit::KermitSource s;
    s.use_text(data);
    uint8_t field[100];
    long long chars = 0;
    for (int n; (n = kermit::kermit_get_data(p, s, 84, field)) > 0;) chars += n + 8;
    return chars ? static_cast<double>(data.size()) / static_cast<double>(chars) : 0;
}

void BM_Kermit(benchmark::State& state) {
    int baud = static_cast<int>(state.range(0));
    // 3: C-Kermit to C-Kermit with the sender prefixing every control
    // character, the encoding our own sender uses.
    bool prefix_all = state.range(1) == 3;
    auto pairing = prefix_all ? kt::Pairing::CkermitToCkermit : static_cast<kt::Pairing>(state.range(1));
    int window = static_cast<int>(state.range(2));
    bool errors = state.range(3) != 0;
    int delay = static_cast<int>(state.range(4));
    size_t size = baud >= 115200 ? 150000 : 12000;
    if (errors) size = baud >= 115200 ? 100000 : 10000;
    if (window == 1 && delay > 0) size /= 3;
    std::string data = kt::random_bytes(size, 7);
    for (auto _ : state) {
        std::string a = make_dir(), b = make_dir();
        kt::SessionConfig c;
        c.pairing = pairing;
        c.ck_prefix_all = prefix_all;
        c.window = window;
        c.line.baud = baud;
        c.line.delay_ms = delay;
        c.line.error_rate = errors ? 1.0 / 2000 : 0;
        c.line.seed = static_cast<unsigned>(state.range(5));
        c.send_dir = a;
        c.recv_dir = b;
        c.data = data;
        c.timeout_ms = 600000;
        kt::SessionResult r = kt::run_session(c);
        state.SetIterationTime(r.line_seconds);
        state.counters["efficiency"] = r.efficiency;
        state.counters["intact"] = r.identical && r.receiver_ok && r.sender_ok;
        state.counters["corrupted"] = static_cast<double>(r.line.corrupted);
        // How busy the sender's direction was, and its characters per file byte.
        if (r.line_seconds > 0)
            state.counters["line_busy"] =
                static_cast<double>(r.line.bytes[0]) / (r.line_seconds * baud / 10.0);
        state.counters["chars_per_byte"] = static_cast<double>(r.line.bytes[0]) / static_cast<double>(size);
        if (pairing == kt::Pairing::OursToCkermit || prefix_all) state.counters["our_bound"] = encoding_bound(data);
        remove_dir(a);
        remove_dir(b);
    }
    static const char* names[] = {"ours_to_ckermit", "ckermit_to_ours", "ckermit_to_ckermit",
                                  "ckermit_to_ckermit prefixing all"};
    state.SetLabel(std::string(names[state.range(1)]) + (window > 1 ? " windowed" : " stop-and-wait") +
                   (errors ? " 1/2000 errors seed " + std::to_string(state.range(5)) : "") + (delay ? " rtt " + std::to_string(2 * delay) + "ms" : ""));
}

void cases(benchmark::internal::Benchmark* b) {
    for (int baud : {115200, 9600})
        for (int window : {31, 1})
            for (int pairing : {0, 1, 2, 3}) b->Args({baud, pairing, window, 0, 0, 3});
    // A round trip of 40 ms: what windows are for.
    for (int window : {31, 1})
        for (int pairing : {0, 1, 2, 3}) b->Args({115200, pairing, window, 0, 20, 3});
    // One byte in 2000 corrupted, at five sets of places.
    for (int seed : {3, 4, 5, 6, 7})
        for (int pairing : {0, 1, 2, 3}) b->Args({115200, pairing, 31, 1, 5, seed});
}

BENCHMARK(BM_Kermit)->Apply(cases)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
