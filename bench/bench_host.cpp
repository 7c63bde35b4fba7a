// A download through host mode beside the same protocol from the transfer
// menus' entry point, both at 115200 baud on the line simulator to lrzsz's
// rx: our side on the program's serial driver over a pty, the caller on the
// simulator's other end. The host side runs the caller's command loop: the
// menu, "D", the file name, the protocol, the transfer, goodbye.
// efficiency = file bytes / (rx's run x baud / 10), with host mode's own
// 2-second wait before it starts sending taken out; ratio = host / menus.
#include <benchmark/benchmark.h>
#include <poll.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "host/context.h"
#include "host/host_commands.h"
#include "linesim/linesim.h"
#include "serial/com.h"
#include "serial/port_map.h"
#include "settings/setup.h"
#include "xfer/protocols.h"

namespace {

constexpr double kHostWaitS = 2.0;  // "wait 2 seconds" before the send

struct Dir {
    std::string path;
    Dir() {
        char t[] = "/tmp/kx-bench-host-XXXXXX";
        path = mkdtemp(t);
    }
    ~Dir() { std::filesystem::remove_all(path); }
};

// Reads fd until text has arrived (false after 30 s).
bool expect(int fd, const std::string& text) {
    std::string got;
    const uint64_t end = linesim::now_us() + 30000000;
    while (got.find(text) == std::string::npos) {
        if (linesim::now_us() > end) return false;
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 100) <= 0) continue;
        char buf[512];
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n <= 0) return false;
        got.append(buf, static_cast<size_t>(n));
    }
    return true;
}

void say(int fd, const std::string& text) {
    if (write(fd, text.data(), text.size()) < 0) return;
}

// One download of data.bin in tx to rx in rx_dir; the seconds rx ran (less
// host mode's wait), or a negative value when it failed.
double one_run(bool through_host, int baud, const Dir& tx, const Dir& rx) {
    linesim::Config cfg;
    cfg.baud = baud;
    int sv[2];
    linesim::socket_pair(sv);
    linesim::Pty pty;
    linesim::Relay relay({sv[0], sv[0]}, pty.end(), cfg);
    relay.start();
    com_set_port_spec(1, pty.slave_path());
    setup_block& l = live();
    l.baud_code = static_cast<int16_t>(baud / 100);
    l.parity = 'N';
    l.data_bits = 8;
    l.stop_bits = 1;
    l.xon_xoff = 0;
    l.rts_cts = 0;
    l.com_port = 1;
    com_open(1, 'N', 1, 8, baud / 100, 0, 0, 15, 0);
    const std::string file = tx.path + "/data.bin";
    double seconds = -1;
    std::thread caller([&] {
        if (through_host) {
            if (!expect(sv[1], "(C,D,G,H,L,M,U): ")) return;
            say(sv[1], "D\r");
            if (!expect(sv[1], "Filename: ")) return;
            say(sv[1], "data.bin\r");
            if (!expect(sv[1], "or Esc to cancel: ")) return;
            say(sv[1], "3\r");
            if (!expect(sv[1], "several times to cancel.\r\n")) return;
        }
        const uint64_t t0 = linesim::now_us();
        const pid_t pid = linesim::spawn_on_fd({"rx", "-q", "-c", "got.bin"}, sv[1], rx.path);
        const int r = linesim::wait_child(pid, 600000);
        const double s = static_cast<double>(linesim::now_us() - t0) * 1e-6;
        if (r == 0) seconds = through_host ? s - kHostWaitS : s;
        if (!through_host) return;
        expect(sv[1], "(C,D,G,H,L,M,U): ");
        say(sv[1], "G\r");
        expect(sv[1], "(Y/N): ");
        say(sv[1], "Y\r");
    });
    if (through_host) {
        HostState& h = host::context().host;
        h.on = true;
        h.level = 1;
        h.root = h.dir = tx.path;
        h.timed_out = h.goodbye = false;
        host_command_loop();
        h.on = false;
    } else {
        xfer_send(xfer_protocol(XferProtocolId::XmodemCrc), XferRequest::file(file).quiet());
    }
    caller.join();
    com_close();
    relay.stop();
    close(sv[0]);
    close(sv[1]);
    return seconds;
}

void BM_HostDownload(benchmark::State& state) {
    const int baud = static_cast<int>(state.range(0));
    const size_t size = static_cast<size_t>(baud) / 10 * 10;  // ten seconds of line
    std::string data(size, '\0');
    uint32_t x = 4242;
    for (auto& c : data) x = x * 1103515245u + 12345u, c = static_cast<char>(x >> 16);
    double host_sum = 0, menu_sum = 0;
    int runs = 0;
    for (auto _ : state) {
        Dir tx, rx1, rx2;
        std::ofstream(tx.path + "/data.bin", std::ios::binary) << data;
        const double menu = one_run(false, baud, tx, rx1);
        const double host = one_run(true, baud, tx, rx2);
        if (menu <= 0 || host <= 0) {
            state.SkipWithError("transfer failed");
            return;
        }
        menu_sum += static_cast<double>(size) / (menu * baud / 10.0);
        host_sum += static_cast<double>(size) / (host * baud / 10.0);
        ++runs;
    }
    state.counters["menu_efficiency"] = menu_sum / runs;
    state.counters["host_efficiency"] = host_sum / runs;
    state.counters["ratio"] = host_sum / menu_sum;
    state.SetLabel("xmodem_crc ours->rx");
}

BENCHMARK(BM_HostDownload)->Arg(115200)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
