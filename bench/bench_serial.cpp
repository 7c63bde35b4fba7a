// Receive ring throughput (the receive algorithm plus com_read), the
// throughput of a pty line in both directions, and what an idle wait costs
// once the far end of the line has hung up.
#include <benchmark/benchmark.h>
#include <poll.h>
#include <pty.h>
#include <sys/resource.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/clock.h"
#include "platform/idle.h"
#include "serial/com.h"
#include "serial/device.h"
#include "serial/line.h"
#include "serial/port_map.h"

namespace {

class NullDevice : public serial::Device {
public:
    int open(const serial::LineParams&) override { return 0; }
    void close() override {}
    serial::LineKind kind() const override { return serial::LineKind::memory; }
    bool threaded() const override { return false; }
    int write(const uint8_t*, int n) override { return n; }
    void set_dtr(bool) override {}
    void set_rts(bool) override {}
    void set_break(bool) override {}
    bool dcd() override { return true; }
    bool cts() override { return true; }
};

// Chunks of the given size stored by the receive algorithm (flow control
// on) and taken by com_read-style reads.
void BM_RingReceiveRead(benchmark::State& state) {
    NullDevice dev;
    auto line = std::make_unique<serial::Line>();
    line->attach(&dev, true, true, 3);
    const auto chunk = static_cast<size_t>(state.range(0));
    std::vector<uint8_t> in(chunk), out(chunk);
    for (size_t i = 0; i < chunk; ++i) in[i] = static_cast<uint8_t>(i * 7 + 1);
    for (auto _ : state) {
        line->receive(in.data(), chunk);
        benchmark::DoNotOptimize(line->read(out.data(), static_cast<int>(chunk)));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * chunk));
}
BENCHMARK(BM_RingReceiveRead)->Arg(16)->Arg(512)->Arg(3000);

// The same bytes taken one com_getc at a time.
void BM_RingReceiveGetc(benchmark::State& state) {
    NullDevice dev;
    auto line = std::make_unique<serial::Line>();
    line->attach(&dev, false, true, 3);
    std::vector<uint8_t> in(1024, 'x');
    for (auto _ : state) {
        line->receive(in.data(), in.size());
        for (size_t i = 0; i < in.size(); ++i) benchmark::DoNotOptimize(line->getc());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * in.size()));
}
BENCHMARK(BM_RingReceiveGetc);

struct PtyLine {
    int master = -1, slave = -1;
    std::string name;
    PtyLine() {
        char buf[128];
        openpty(&master, &slave, buf, nullptr, nullptr);
        name = buf;
        termios t{};
        tcgetattr(master, &t);
        cfmakeraw(&t);
        tcsetattr(master, TCSANOW, &t);
        com_set_port_spec(1, name);
        com_open(1, 'N', 1, 8, 1152, 0, 0, 3, 0);
    }
    ~PtyLine() {
        com_close();
        com_set_port_spec(1, "");
        close(slave);
        close(master);
    }
};

// Far end writes as fast as the pty takes it; the program drains with
// com_read, sleeping in idle_until between wake-ups.
void BM_PtyReceive(benchmark::State& state) {
    PtyLine pty;
    constexpr size_t kBlock = 1 << 20;
    std::vector<uint8_t> block(kBlock, 'r'), buf(4096);
    for (auto _ : state) {
        std::thread writer([&] {
            size_t off = 0;
            while (off < kBlock) {
                ssize_t w = write(pty.master, block.data() + off, kBlock - off);
                if (w > 0) off += static_cast<size_t>(w);
            }
        });
        size_t got = 0;
        while (got < kBlock) {
            int n = com_read(buf.data(), static_cast<int>(buf.size()));
            if (n > 0) got += static_cast<size_t>(n);
            else platform::idle_until(platform::millis() + 100);
        }
        writer.join();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBlock));
}
BENCHMARK(BM_PtyReceive)->Unit(benchmark::kMillisecond)->UseRealTime();

// The program sends with com_write; a thread drains the master.
void BM_PtyTransmit(benchmark::State& state) {
    PtyLine pty;
    constexpr size_t kBlock = 1 << 20;
    std::vector<uint8_t> block(kBlock, 't');
    for (auto _ : state) {
        std::thread reader([&] {
            std::vector<uint8_t> buf(65536);
            size_t got = 0;
            while (got < kBlock) {
                ssize_t n = read(pty.master, buf.data(), buf.size());
                if (n > 0) got += static_cast<size_t>(n);
            }
        });
        com_write(block.data(), static_cast<int>(kBlock));
        reader.join();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBlock));
}
BENCHMARK(BM_PtyTransmit)->Unit(benchmark::kMillisecond)->UseRealTime();

double cpu_seconds() {
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    return static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
           static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
}

// The far end closes the pty; once carrier is off, the CPU time of the
// whole process over 300 ms of idle waiting (cpu_ms: near 0 when nothing
// spins on the hang-up) and the idle waits that took (wakeups).
void BM_IdleAfterHangUp(benchmark::State& state) {
    double cpu_ms = 0, wakeups = 0;
    for (auto _ : state) {
        state.PauseTiming();
        int master = -1, slave = -1;
        char name[128];
        openpty(&master, &slave, name, nullptr, nullptr);
        com_set_port_spec(1, name);
        com_open(1, 'N', 1, 8, 1152, 0, 0, 3, 0);
        close(slave);
        close(master);
        uint64_t give_up = platform::millis() + 5000;
        while (com_carrier() != 0 && platform::millis() < give_up) platform::idle_for(10);
        state.ResumeTiming();
        double cpu0 = cpu_seconds();
        uint64_t idles0 = platform::idle_count();
        uint64_t until = platform::millis() + 300;
        while (platform::millis() < until) platform::idle_until(until);
        cpu_ms += (cpu_seconds() - cpu0) * 1000;
        wakeups += static_cast<double>(platform::idle_count() - idles0);
        state.PauseTiming();
        com_close();
        com_set_port_spec(1, "");
        state.ResumeTiming();
    }
    state.counters["cpu_ms"] = benchmark::Counter(cpu_ms, benchmark::Counter::kAvgIterations);
    state.counters["wakeups"] = benchmark::Counter(wakeups, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_IdleAfterHangUp)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace
