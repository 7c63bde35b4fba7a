// B+ throughput over the in-memory line: one MiB down and up, with the
// default parameters (511-byte packets, checksum) and the negotiated ones
// (1024-byte packets, CRC, window of two). Reports the line efficiency
// (file bytes per byte on the wire, both directions) and the time per MiB
// (engine and test host together). With the line simulator: a 32 KiB file
// over a 57600-baud line, with and without a 50 ms one-way delay, windows of
// one and two; efficiency there is file bytes over what the line could carry
// in the time taken. BM_BplusNoisyDownload: 256 KiB at 115200 through one
// bit error in 2000 bytes, one run per noise seed.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <thread>
#include <vector>

#include "xfer/bplus.h"
#include "xfer/bplus_host.h"
#ifdef KX_HAVE_LINESIM
#include "rig/fd_line.h"
#include "linesim/linesim.h"
#endif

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

std::vector<uint8_t> make_data() {
    std::vector<uint8_t> v(kMiB);
    unsigned x = 1;
    for (auto& b : v) {
        x = x * 1103515245u + 12345u;
        b = static_cast<uint8_t>(x >> 16);
    }
    return v;
}

const std::vector<uint8_t>& file_data() {
    static const std::vector<uint8_t> v = make_data();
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

bphost::Co<bool> up_sized(bphost::Host& h, size_t size) {
    bool ok = co_await h.open(true);
    if (!ok) co_return false;
    auto got = co_await h.upload("B.BIN");
    h.send_text("\r");
    bool done = got.has_value() && got->size() == size;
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
    const auto& data = file_data();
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
        if (!(task.done() && task.result() && *task.result()))
            state.SkipWithError("transfer failed");
        wire += static_cast<double>(w.sent_by_pc + w.sent_by_host);
        files += static_cast<double>(kMiB);
    }
    state.SetBytesProcessed(static_cast<int64_t>(files));
    state.counters["efficiency"] = files / wire;
}

void BM_BplusDownload(benchmark::State& state) {
    run(state, false);
}
void BM_BplusUpload(benchmark::State& state) {
    run(state, true);
}

#ifdef KX_HAVE_LINESIM
// range(0): 1 upload, 0 download; range(1): one-way delay in ms; range(2):
// the host's window byte (1: the PC may send two packets ahead).
void BM_BplusLinesim(benchmark::State& state) {
    bool upload = state.range(0) != 0;
    constexpr int kBaud = 57600;
    constexpr size_t kSize = 32 * 1024;
    std::vector<uint8_t> data(file_data().begin(), file_data().begin() + kSize);
    for (auto _ : state) {
        linesim::Pty pc_pty, host_pty;
        linesim::Config cfg;
        cfg.baud = kBaud;
        cfg.delay_us = static_cast<uint64_t>(state.range(1)) * 1000;
        linesim::Relay relay(pc_pty.end(), host_pty.end(), cfg);
        relay.start();
        int pc_fd = open(pc_pty.slave_path().c_str(), O_RDWR | O_NOCTTY);
        int host_fd = open(host_pty.slave_path().c_str(), O_RDWR | O_NOCTTY);
        rig::FdLine line(pc_fd, kBaud / 100);
        bphost::Wire w;
        bphost::HostOptions o;
        o.params = {1, static_cast<uint8_t>(state.range(2)), 4, 1};
        o.timeout_ms = 20000;
        bphost::Host h(w, o);
        auto task = upload ? up_sized(h, kSize) : down(h, true, &data);
        uint64_t t0 = linesim::now_us();
        std::thread host([&] { w.drive_over_fd(host_fd, task, 120000); });
        XferStatus status;
        MemFiles mem;
        mem.in = data;
        Bplus s(line, status, mem);
        bplus_run(s, false);
        host.join();
        double secs = static_cast<double>(linesim::now_us() - t0) / 1e6;
        relay.stop();
        close(pc_fd);
        close(host_fd);
        bool ok = task.done() && task.result() && *task.result();
        if (!ok) state.SkipWithError("transfer failed");
        state.counters["efficiency"] = static_cast<double>(kSize) / (secs * kBaud / 10.0);
        state.counters["seconds"] = secs;
    }
}

// A 256 KiB download at 115200 with one bit error in 2000 bytes from the
// host to the PC (the test host's own reading is not hardened against
// noise, so the PC's answers travel clean); range(0) is the noise seed.
void BM_BplusNoisyDownload(benchmark::State& state) {
    constexpr int kBaud = 115200;
    constexpr size_t kSize = 256 * 1024;
    std::vector<uint8_t> data(file_data().begin(), file_data().begin() + kSize);
    for (auto _ : state) {
        linesim::Pty pc_pty, host_pty;
        linesim::Config cfg;
        cfg.baud = kBaud;
        cfg.seed = static_cast<uint64_t>(state.range(0));
        cfg.b_to_a.bit_error = 1.0 / 2000;
        linesim::Relay relay(pc_pty.end(), host_pty.end(), cfg);
        relay.start();
        int pc_fd = open(pc_pty.slave_path().c_str(), O_RDWR | O_NOCTTY);
        int host_fd = open(host_pty.slave_path().c_str(), O_RDWR | O_NOCTTY);
        rig::FdLine line(pc_fd, kBaud / 100);
        bphost::Wire w;
        bphost::HostOptions o;
        o.params = {1, 1, 8, 1};
        o.timeout_ms = 20000;
        bphost::Host h(w, o);
        auto task = down(h, true, &data);
        uint64_t t0 = linesim::now_us();
        std::thread host([&] { w.drive_over_fd(host_fd, task, 600000); });
        XferStatus status;
        MemFiles mem;
        Bplus s(line, status, mem);
        bplus_run(s, false);
        host.join();
        double secs = static_cast<double>(linesim::now_us() - t0) / 1e6;
        relay.stop();
        close(pc_fd);
        close(host_fd);
        bool ok = task.done() && task.result() && *task.result() && mem.out == data;
        if (!ok) state.SkipWithError("transfer failed");
        state.counters["efficiency"] = static_cast<double>(kSize) / (secs * kBaud / 10.0);
        state.counters["seconds"] = secs;
    }
}
#endif

}  // namespace

#ifdef KX_HAVE_LINESIM
BENCHMARK(BM_BplusLinesim)
    ->ArgsProduct({{0, 1}, {0, 50}, {0, 1}})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();
BENCHMARK(BM_BplusNoisyDownload)
    ->DenseRange(1, 6)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();
#endif
BENCHMARK(BM_BplusDownload)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BplusUpload)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
