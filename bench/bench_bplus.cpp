// B+ throughput over the in-memory line: one MiB down and up, with the
// default parameters (511-byte packets, checksum) and the negotiated ones
// (1024-byte packets, CRC, window of two). Reports the line efficiency
// (file bytes per byte on the wire, both directions) and the time per MiB
// (engine and test host together).
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "xfer/bplus.h"
#include "xfer/bplus_host.h"

namespace {

constexpr size_t kMiB = 1 << 20;

struct MemFiles : BplusFiles {
    std::vector<uint8_t> in, out;
    size_t pos = 0;
    bool open_read(const std::string&, long* size) override {
        pos = 0;
        *size = static_cast<long>(in.size());
        return true;
    }
    int read(uint8_t* buf, int max) override {
        size_t n = std::min(in.size() - pos, static_cast<size_t>(max));
        std::memcpy(buf, in.data() + pos, n);
        pos += n;
        return static_cast<int>(n);
    }
    bool create(const std::string&) override {
        out.clear();
        return true;
    }
    int write(const uint8_t* buf, int len) override {
        out.insert(out.end(), buf, buf + len);
        return len;
    }
    void close() override {}
};

std::vector<uint8_t> file_data() {
    std::vector<uint8_t> v(kMiB);
    unsigned x = 1;
    for (auto& b : v) {
        x = x * 1103515245u + 12345u;
        b = static_cast<uint8_t>(x >> 16);
    }
    return v;
}

bphost::Co<bool> down(bphost::Host& h, bool params, const std::vector<uint8_t>* data) {
    bool ok = co_await h.open(params);
    if (!ok) co_return false;
    int r = co_await h.download("B.BIN", *data);
    h.send_text("\r");
    bool done = r == bphost::kOk;
    co_return done;
}

bphost::Co<bool> up(bphost::Host& h, bool params) {
    bool ok = co_await h.open(params);
    if (!ok) co_return false;
    auto got = co_await h.upload("B.BIN");
    h.send_text("\r");
    bool done = got.has_value() && got->size() == kMiB;
    co_return done;
}

void run(benchmark::State& state, bool upload) {
    bool params = state.range(0) != 0;
    static const auto data = file_data();
    double wire = 0, files = 0;
    for (auto _ : state) {
        bphost::Wire w;
        bphost::HostOptions o;
        o.params = {1, 1, 8, 1};
        bphost::Host h(w, o);
        XferStatus status;
        MemFiles mem;
        mem.in = data;
        auto task = upload ? up(h, params) : down(h, params, &data);
        task.start();
        Bplus s(w, status, mem);
        bplus_run(s, false);
        if (!(task.done() && task.result() && *task.result())) state.SkipWithError("transfer failed");
        wire += static_cast<double>(w.sent_by_pc + w.sent_by_host);
        files += static_cast<double>(kMiB);
    }
    state.SetBytesProcessed(static_cast<int64_t>(files));
    state.counters["efficiency"] = files / wire;
}

void BM_BplusDownload(benchmark::State& state) { run(state, false); }
void BM_BplusUpload(benchmark::State& state) { run(state, true); }

}  // namespace

BENCHMARK(BM_BplusDownload)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BplusUpload)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
