// linesim: a simulated serial line for trying programs against each other.
//
//   linesim [options]                 two ptys joined; prints their paths
//   linesim [options] -- CMD ARGS...  CMD runs on one pty, the other's path
//                                     is printed; ends when CMD does
// Options: --baud N, --delay-ms N, --errors N (one bit error in N bytes),
// --drops N (one dropped byte in N), --bursts N (one 8-byte noise burst in N
// bytes), --seed N. Faults apply both ways.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "linesim/linesim.h"

namespace {

volatile sig_atomic_t g_stop = 0;
void on_signal(int) { g_stop = 1; }

double rate(const char* v) {
    double n = std::atof(v);
    return n > 0 ? 1.0 / n : 0;
}

}  // namespace

int main(int argc, char** argv) {
    linesim::Config cfg;
    linesim::Faults f;
    std::vector<std::string> cmd;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto next = [&]() -> const char* {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "linesim: %s needs a value\n", a.c_str());
                std::exit(2);
            }
            return argv[++i];
        };
        if (a == "--") {
            for (++i; i < argc; ++i) cmd.push_back(argv[i]);
        } else if (a == "--baud") {
            cfg.baud = std::atoi(next());
        } else if (a == "--delay-ms") {
            cfg.delay_us = static_cast<uint64_t>(std::atoll(next())) * 1000;
        } else if (a == "--errors") {
            f.bit_error = rate(next());
        } else if (a == "--drops") {
            f.drop = rate(next());
        } else if (a == "--bursts") {
            f.burst = rate(next());
        } else if (a == "--seed") {
            cfg.seed = static_cast<uint64_t>(std::atoll(next()));
        } else {
            std::fprintf(stderr, "usage: linesim [--baud N] [--delay-ms N] [--errors N] "
                                 "[--drops N] [--bursts N] [--seed N] [-- CMD ARGS...]\n");
            return 2;
        }
    }
    cfg.a_to_b = cfg.b_to_a = f;
    struct sigaction sa {};
    sa.sa_handler = on_signal;  // no SA_RESTART: waitpid returns on a signal
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);

    linesim::Pty a, b;
    linesim::Relay relay(a.end(), b.end(), cfg);
    relay.start();
    pid_t child = -1;
    if (cmd.empty()) {
        std::printf("%s %s\n", a.slave_path().c_str(), b.slave_path().c_str());
    } else {
        child = linesim::spawn_on_tty(cmd, b.slave_path(), "", true);
        std::printf("%s\n", a.slave_path().c_str());
    }
    std::fflush(stdout);
    if (child > 0) {
        int st = 0;
        while (waitpid(child, &st, 0) < 0 && errno == EINTR && !g_stop) {
        }
        if (g_stop) {
            kill(child, SIGTERM);
            waitpid(child, &st, 0);
        }
    } else {
        while (!g_stop) pause();
    }
    relay.stop();
    linesim::Stats s = relay.stats();
    std::fprintf(stderr, "linesim: %llu bytes a->b (%llu faults), %llu bytes b->a (%llu faults)\n",
                 static_cast<unsigned long long>(s.bytes[0]),
                 static_cast<unsigned long long>(s.faults[0]),
                 static_cast<unsigned long long>(s.bytes[1]),
                 static_cast<unsigned long long>(s.faults[1]));
    return 0;
}
