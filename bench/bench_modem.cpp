// The built-in modem through the driver (reader thread, ring, com_read and
// com_write), against peers on 127.0.0.1: the time from ATDT to CONNECT
// beside a bare TCP connect to the same listener, and the data path's
// throughput both ways, telnet and raw.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/clock.h"
#include "platform/idle.h"
#include "rig/net.h"
#include "serial/com.h"
#include "serial/port_map.h"
#include "settings/dirs.h"

namespace {

// A listener that takes each connection and runs serve on it.
struct Peer {
    int lfd = -1, port = 0;
    std::atomic<bool> stop{false};
    std::thread th;
    template <class F>
    explicit Peer(F serve) {
        lfd = rig::listen_loopback(&port, 0, 64);
        th = std::thread([this, serve] {
            while (!stop) {
                pollfd p{lfd, POLLIN, 0};
                if (poll(&p, 1, 50) <= 0) continue;
                int fd = accept4(lfd, nullptr, nullptr, SOCK_CLOEXEC);
                if (fd < 0) continue;
                serve(fd, stop);
                close(fd);
            }
        });
    }
    ~Peer() {
        stop = true;
        th.join();
        close(lfd);
    }
};

// Reads from the port until text has arrived (real time). It looks
// without idling: the figure is the modem's, not the wait's.
bool read_until(const std::string& text) {
    std::string got;
    uint8_t buf[4096];
    uint64_t until = platform::millis() + 10000;
    while (platform::millis() < until) {
        int k = com_read(buf, sizeof buf);
        if (k > 0) {
            got.append(reinterpret_cast<char*>(buf), static_cast<size_t>(k));
            if (got.find(text) != std::string::npos) return true;
            continue;
        }
        std::this_thread::yield();
    }
    return false;
}

void send(const std::string& s) { com_write(reinterpret_cast<const uint8_t*>(s.data()), static_cast<int>(s.size())); }

struct ModemPort {
    std::string dir;
    explicit ModemPort(const std::string& numbers = "") {
        platform::clock_use_real();
        char tmpl[] = "/tmp/kx-bench-modem-XXXXXX";
        dir = mkdtemp(tmpl);
        if (!numbers.empty()) {
            FILE* f = std::fopen((dir + "/kxmodem.cfg").c_str(), "w");
            std::fputs(numbers.c_str(), f);
            std::fclose(f);
        }
        dirs().help_dir = dir;
        com_close();
        com_set_port_spec(2, "modem");
        com_open(2, 'N', 1, 8, 1152, 0, 0, 15, 0);
        send("ATE0\r");
        read_until("OK\r\n");
    }
    ~ModemPort() {
        com_dtr_off();
        com_close();
        com_set_port_spec(2, "");
        std::remove((dir + "/kxmodem.cfg").c_str());
        rmdir(dir.c_str());
    }
};

void hold(int fd, std::atomic<bool>& stop) {
    char b[4096];
    while (!stop) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 50) > 0 && recv(fd, b, sizeof b, 0) <= 0) return;
    }
}

// The connect itself, to the same kind of listener as the dial's.
void BM_TcpConnect(benchmark::State& state) {
    Peer peer(hold);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(peer.port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    for (auto _ : state) {
        // As the modem connects: non-blocking, then wait until writable.
        int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        pollfd p{fd, POLLOUT, 0};
        poll(&p, 1, 10000);
        state.PauseTiming();
        close(fd);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_TcpConnect)->Unit(benchmark::kMicrosecond)->UseRealTime();

// ATDT written to the port until CONNECT is read from it; the hang-up
// between dials is not timed.
void BM_ModemDialToConnect(benchmark::State& state) {
    Peer peer(hold);
    ModemPort port;
    std::string dial = "ATDT127.0.0.1:" + std::to_string(peer.port) + "\r";
    for (auto _ : state) {
        send(dial);
        if (!read_until("CONNECT 115200\r\n")) {
            state.SkipWithError("no CONNECT");
            break;
        }
        state.PauseTiming();
        com_dtr_off();
        com_dtr_on();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ModemDialToConnect)->Unit(benchmark::kMicrosecond)->UseRealTime();

void flood(int fd, std::atomic<bool>& stop) {
    std::vector<char> block(65536);
    for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>('A' + i % 26);  // no IAC
    while (!stop) {
        pollfd p{fd, POLLOUT, 0};
        if (poll(&p, 1, 50) <= 0) continue;
        if (send(fd, block.data(), block.size(), MSG_NOSIGNAL) < 0) return;
    }
}

void sink(int fd, std::atomic<bool>& stop) {
    std::vector<char> b(65536);
    while (!stop) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 50) > 0 && recv(fd, b.data(), b.size(), 0) <= 0) return;
    }
}

// Bytes from the far end read by the program, 1 MB an iteration; arg 1
// raw (the number map says so), 0 telnet.
void BM_ModemReceive(benchmark::State& state) {
    Peer peer(flood);
    bool raw = state.range(0) == 1;
    ModemPort port(raw ? "1 = 127.0.0.1:" + std::to_string(peer.port) + " raw\n" : "");
    send(raw ? "ATDT1\r" : "ATDT127.0.0.1:" + std::to_string(peer.port) + "\r");
    if (!read_until("CONNECT 115200\r\n")) state.SkipWithError("no CONNECT");
    constexpr size_t kPerIteration = 1 << 20;
    uint8_t buf[4096];
    for (auto _ : state) {
        size_t got = 0;
        while (got < kPerIteration) {
            int k = com_read(buf, sizeof buf);
            if (k > 0) got += static_cast<size_t>(k);
            else std::this_thread::yield();
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kPerIteration));
}
BENCHMARK(BM_ModemReceive)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// Bytes the program writes to the far end, 1 MB an iteration.
void BM_ModemSend(benchmark::State& state) {
    Peer peer(sink);
    bool raw = state.range(0) == 1;
    ModemPort port(raw ? "1 = 127.0.0.1:" + std::to_string(peer.port) + " raw\n" : "");
    send(raw ? "ATDT1\r" : "ATDT127.0.0.1:" + std::to_string(peer.port) + "\r");
    if (!read_until("CONNECT 115200\r\n")) state.SkipWithError("no CONNECT");
    constexpr size_t kPerIteration = 1 << 20;
    std::vector<uint8_t> block(kPerIteration);
    for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<uint8_t>('a' + i % 26);
    for (auto _ : state) {
        if (com_write(block.data(), static_cast<int>(block.size())) != static_cast<int>(block.size()))
            state.SkipWithError("short write");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kPerIteration));
}
BENCHMARK(BM_ModemSend)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
