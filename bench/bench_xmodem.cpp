// Xmodem, Xmodem 1K and Ymodem through the line simulator at 115200 and
// 9600 baud: our receiver fed by lrzsz's sender, our sender feeding lrzsz's
// receiver, and lrzsz to lrzsz on the same line for comparison.
// efficiency = file bytes / (elapsed seconds x baud / 10); limit = the
// protocol's own ceiling for that file (file bytes / every byte on the wire,
// answers, headers and EOT included); cpu_ms_per_MiB = CPU time of our
// engine's thread (the serial driver's reader thread not included). Our side
// runs on the program's own serial driver over a pty, and again on a socket
// like lrzsz (the last argument 1), which compares the engines alone.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "settings/setup.h"
#include "platform/console.h"
#include "platform/screen.h"
#include "ui/attrs.h"
#include "rig/fd_line.h"
#include "linesim/linesim.h"
#include "serial/com.h"
#include "serial/port_map.h"
#include "xfer/xfer_front.h"
#include "xfer/xmodem.h"

namespace {

enum Proto { kXmodem = 0, kXmodem1k = 1, kYmodem = 2 };
enum Who { kOursReceive = 0, kOursSend = 1, kLrzszBoth = 2, kOursBoth = 3 };

const char* kProtoName[] = {"xmodem_crc", "xmodem_1k", "ymodem"};

double thread_cpu_s() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

struct Dir {
    std::string path;
    Dir() {
        char t[] = "/tmp/kx-bench-XXXXXX";
        path = mkdtemp(t);
    }
    ~Dir() { std::filesystem::remove_all(path); }
};

std::vector<std::string> sender(Proto p, const std::string& file) {
    if (p == kYmodem) return {"sb", "-q", "-k", file};  // sb sends 128-byte blocks without -k
    if (p == kXmodem1k) return {"sx", "-q", "-k", file};
    return {"sx", "-q", file};
}

std::vector<std::string> receiver(Proto p, const std::string& file) {
    if (p == kYmodem) return {"rb", "-q", "-y"};
    return {"rx", "-q", "-c", "-y", file};
}

// The protocol's ceiling for a file of `size` bytes: every byte on the wire
// in either direction, since each block waits for its answer.
double limit_for(Proto p, size_t size) {
    double wire = 1;  // the receiver's first request
    size_t left = size;
    while (left > 0) {
        size_t len = p != kXmodem && left > 896 ? 1024 : 128;
        wire += static_cast<double>(len) + 5 + 1;  // block with CRC, ACK
        left -= std::min(left, len);
    }
    wire += 2;  // EOT, ACK
    if (p == kYmodem) wire += 2 * (133 + 1) + 2;  // header and zero header, two requests
    return static_cast<double>(size) / wire;
}

class QuietStatus : public XferStatus {};

void BM_Transfer(benchmark::State& state) {
    const int baud = static_cast<int>(state.range(0));
    const Proto proto = static_cast<Proto>(state.range(1));
    const Who who = static_cast<Who>(state.range(2));
    const bool on_socket = state.range(3) != 0;
    // About 15 seconds of line time per run.
    const size_t size = static_cast<size_t>(baud) / 10 * 15;
    std::string data(size, '\0');
    uint32_t x = 12345;
    for (auto& c : data) x = x * 1103515245u + 12345u, c = static_cast<char>(x >> 16);

    double eff_sum = 0, cpu_sum = 0;
    int runs = 0;
    for (auto _ : state) {
        Dir tx, rx;
        std::ofstream(tx.path + "/data.bin", std::ios::binary) << data;
        linesim::Config cfg;
        cfg.baud = baud;
        int sv[2];
        linesim::socket_pair(sv);
        linesim::Pty pty;
        linesim::Relay relay({sv[0], sv[0]}, pty.end(), cfg);
        relay.start();
        double cpu0 = thread_cpu_s();
        uint64_t t0 = linesim::now_us();
        int result = 0;
        if (who == kLrzszBoth) {
            // Both on sockets: lrzsz flushes a tty at exit, losing its last
            // answer on a pty.
            relay.stop();
            int sv2[2];
            linesim::socket_pair(sv2);
            linesim::Relay both({sv[0], sv[0]}, {sv2[0], sv2[0]}, cfg);
            both.start();
            t0 = linesim::now_us();
            pid_t a = linesim::spawn_on_fd(sender(proto, "data.bin"), sv[1], tx.path);
            pid_t b = linesim::spawn_on_fd(receiver(proto, "got.bin"), sv2[1], rx.path);
            close(sv[1]);
            close(sv2[1]);
            result = linesim::wait_child(a, 600000) | linesim::wait_child(b, 600000);
            both.stop();
            close(sv2[0]);
        } else if (who == kOursBoth) {
            // Our sender on the socket end, our receiver on the serial driver.
            com_set_port_spec(1, pty.slave_path());
            live().baud_code = static_cast<int16_t>(baud / 100);
            com_open(1, 'N', 1, 8, baud / 100, 0, 0, 15, 0);
            xfer_file_entry e{"DATA.BIN", tx.path + "/data.bin", nullptr};
            int sent = -1;
            std::thread peer([&] {
                rig::FdLine line(sv[1], baud / 100);
                QuietStatus st;
                XmEnv env{line, st, xfer_disk_files(), false};
                XmMode mode = proto == kXmodem ? xm::kCrc : proto == kYmodem ? xm::kYmodem : xm::k1K;
                sent = xm_send_with(env, mode, &e);
            });
            QuietStatus status;
            XmEnv env{xfer_line(), status, xfer_disk_files(), false};
            XmMode mode = proto == kXmodem ? xm::kCrc : proto == kYmodem ? xm::kYmodem : xm::k1K;
            std::string got = rx.path + "/got.bin";
            result = xm_receive_with(env, mode, got.c_str(), rx.path.c_str());
            peer.join();
            result |= sent;
            close(sv[1]);
            com_close();
        } else {
            pid_t peer = who == kOursReceive
                             ? linesim::spawn_on_fd(sender(proto, "data.bin"), sv[1], tx.path)
                             : linesim::spawn_on_fd(receiver(proto, "got.bin"), sv[1], rx.path);
            close(sv[1]);
            QuietStatus status;
            std::unique_ptr<rig::FdLine> fd_line;
            std::unique_ptr<linesim::Relay> sock_relay;
            int sv2[2] = {-1, -1};
            XferLine* line = &xfer_line();
            if (on_socket) {
                // Our engine on a socket too, as lrzsz is: the engines alone.
                relay.stop();
                linesim::socket_pair(sv2);
                sock_relay = std::make_unique<linesim::Relay>(linesim::End{sv[0], sv[0]},
                                                              linesim::End{sv2[0], sv2[0]}, cfg);
                sock_relay->start();
                fd_line = std::make_unique<rig::FdLine>(sv2[1], baud / 100);
                line = fd_line.get();
            } else {
                // The program's own line: the serial driver on the pty.
                com_set_port_spec(1, pty.slave_path());
                live().baud_code = static_cast<int16_t>(baud / 100);
                com_open(1, 'N', 1, 8, baud / 100, 0, 0, 15, 0);
            }
            XmEnv env{*line, status, xfer_disk_files(), false};
            XmMode mode = proto == kXmodem ? xm::kCrc : proto == kYmodem ? xm::kYmodem : xm::k1K;
            std::string got = rx.path + "/got.bin";
            xfer_file_entry e{"DATA.BIN", tx.path + "/data.bin", nullptr};
            result = who == kOursReceive ? xm_receive_with(env, mode, got.c_str(), rx.path.c_str())
                                         : xm_send_with(env, mode, &e);
            result |= linesim::wait_child(peer, 60000);
            if (on_socket) {
                sock_relay->stop();
                close(sv2[0]);
                close(sv2[1]);
            } else {
                com_close();
            }
        }
        double elapsed = static_cast<double>(linesim::now_us() - t0) * 1e-6;
        double cpu = thread_cpu_s() - cpu0;
        if (who != kLrzszBoth && !on_socket) relay.stop();
        close(sv[0]);
        if (result != 0) {
            state.SkipWithError("transfer failed");
            break;
        }
        eff_sum += static_cast<double>(size) / (elapsed * baud / 10.0);
        cpu_sum += cpu / (static_cast<double>(size) / (1 << 20));
        ++runs;
    }
    if (runs == 0) return;
    state.counters["efficiency"] = eff_sum / runs;
    state.counters["limit"] = limit_for(proto, size);
    if (who != kLrzszBoth) state.counters["cpu_ms_per_MiB"] = cpu_sum / runs * 1000;
    state.SetLabel(std::string(kProtoName[proto]) +
                   (who == kOursReceive ? " sz->ours"
                    : who == kOursSend   ? " ours->rz"
                    : who == kLrzszBoth  ? " sz->rz"
                                         : " ours->ours") +
                   (on_socket ? " (socket)" : ""));
}

void Args(benchmark::internal::Benchmark* b) {
    for (int baud : {115200, 9600})
        for (int proto : {kXmodem, kXmodem1k, kYmodem})
            for (int who : {kOursReceive, kOursSend, kLrzszBoth, kOursBoth}) {
                b->Args({baud, proto, who, 0});
                if (who == kOursReceive || who == kOursSend) b->Args({baud, proto, who, 1});
            }
}

BENCHMARK(BM_Transfer)->Apply(Args)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// The cancel test the engines run on every wake-up, with the status window
// open on the headless console.
void BM_CancelPoll(benchmark::State& state) {
    platform::set_console(platform::make_headless_console());
    platform::screen().rows = 25;
    dlg_attrs_update();
    xfer_status_open(XferDirection::Receive);
    for (auto _ : state) benchmark::DoNotOptimize(xfer_cancel_requested());
    xfer_status_close();
}
BENCHMARK(BM_CancelPoll);

}  // namespace
