// Looks at vttest screens by hand: starts vttest on a pty drawn by our VT
// interpreter, types the given steps and prints the screen after each.
//
//   vttest_explore [--vt102] [--raw] 'STEPS'
//
// STEPS: one step per "|"; "~" stands for RETURN; "#NN" presses the PC key
// with scan code NN (then the rows holding attributes other than normal are
// shown, R per such cell). --vt102: the VT102 emulation (else VT100);
// --raw: also print the bytes vttest sent for each typed step.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/context.h"
#include "interop/vttest_peer.h"
#include "rig/rig.h"
#include "term/term_fixture.h"

namespace {

using termtest::show;

void print_attrs() {
    for (int r = 1; r <= 24; ++r) {
        std::string a;
        for (int c = 0; c < 80; ++c) a.push_back(rig::attr_at(r, c) == 0x07 ? '.' : 'R');
        if (a.find('R') != std::string::npos) std::printf("attr %2d|%s\n", r, a.c_str());
    }
}

}  // namespace

int main(int argc, char** argv) {
    bool vt102 = false, raw = false;
    const char* steps = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--vt102") == 0) vt102 = true;
        else if (std::strcmp(argv[i], "--raw") == 0) raw = true;
        else steps = argv[i];
    }
    if (!steps) {
        std::fprintf(stderr, "usage: %s [--vt102] [--raw] 'STEPS'   (e.g. '8~|~|~')\n", argv[0]);
        return 2;
    }
    platform::ScopedContext<app::Context> context;
    VttestPeer p(vt102 ? 1 : 0);
    if (!p.started()) {
        std::fprintf(stderr, "vttest did not start\n");
        return 1;
    }
    p.settle(800);
    std::printf("%s\n-----\n", p.dump().c_str());
    std::string k = steps;
    for (size_t start = 0; start <= k.size();) {
        size_t bar = k.find('|', start);
        size_t len = bar == std::string::npos ? std::string::npos : bar - start;
        std::string step = k.substr(start, len);
        for (auto& c : step)
            if (c == '~') c = '\r';
        if (!step.empty() && step[0] == '#') {
            p.press(static_cast<uint8_t>(std::atoi(step.c_str() + 1)), 600);
            std::printf("after key %s:\n%s", step.c_str(), p.dump().c_str());
            print_attrs();
        } else {
            p.take_raw();
            p.type(step, 600);
            if (raw) std::printf("raw: %s\n", show(p.take_raw()).c_str());
            std::printf("after [%s]:\n%s-----\n", show(step).c_str(), p.dump().c_str());
        }
        std::fflush(stdout);
        if (bar == std::string::npos) break;
        start = bar + 1;
    }
    std::printf("replies: %zu bytes\n", p.replies().size());
    return 0;
}
