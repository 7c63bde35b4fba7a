/*
 * Walks vttest through a scripted list of keys and prints what the terminal shows; it checks
 * nothing and skips itself unless VTKEYS is set. VTKEYS is cut at each | into steps, and a step is
 * either typed as text or, with a leading #, pressed as one PC key. Each step settles before its
 * screen is printed, so a dump shows the state after the output went quiet.
 */
#include <gtest/gtest.h>
#include <cstdio>
#include <cstdlib>
#include "vttest_peer.h"
#include "rig/rig.h"
#include "../term/term_fixture.h"

TEST(VttestExplore, Dump) {
    const char* keys = std::getenv("VTKEYS");
    if (!keys) GTEST_SKIP();
    VttestPeer p(std::getenv("VT102") ? 1 : 0);
    p.settle(800);
    std::printf("%s\n-----\n", p.dump().c_str()); std::fflush(stdout);
    std::string k = keys;
    size_t start = 0;
    // The <= lets a trailing | give one last empty step: 5~| types 5 and Return, then types
    // nothing and dumps once more.
    while (start <= k.size()) {
        size_t bar = k.find('|', start);
        std::string step = k.substr(start, bar == std::string::npos ? std::string::npos : bar - start);
        for (auto& c : step) if (c == '~') c = '\r';
        if (!step.empty() && step[0] == '#') {  // #NN: press the PC key with scan code NN
            p.press(static_cast<uint8_t>(std::atoi(step.c_str() + 1)), 600);
            std::printf("after key %s:\n%s", step.c_str(), p.dump().c_str());
            for (int r = 1; r <= 24; ++r) {
                std::string a;
                for (int c = 0; c < 80; ++c) a.push_back(rig::attr_at(r, c) == 0x07 ? '.' : 'R');
                if (a.find('R') != std::string::npos) std::printf("attr %2d|%s\n", r, a.c_str());
            }
            std::fflush(stdout);
            if (bar == std::string::npos) break;
            start = bar + 1;
            continue;
        }
        p.take_raw();
        p.type(step, 600);
        if (std::getenv("VTRAW")) std::printf("raw: %s\n", termtest::show(p.take_raw()).c_str());
        std::printf("after [%s]:\n%s-----\n", step.c_str(), p.dump().c_str()); std::fflush(stdout);
        if (bar == std::string::npos) break;
        start = bar + 1;
    }
    std::printf("replies: %zu bytes\n", p.replies().size());
}
