// A VT102 host floods cursor-position requests and never reads: the main
// loop keeps taking keys and the replies it lets out stay bounded.
#include <gtest/gtest.h>

#include <string>

#include "app/main_loop.h"
#include "platform/console.h"
#include "rig/program.h"
#include "serial/com.h"
#include "settings/setup.h"
#include "term/scr.h"
#include "term/vt.h"

namespace {

TEST(StalledHost, FloodOfRequestsNeitherStallsNorSendsUnbounded) {
    rig::Program p;
    live().emulation = 4;
    live().vt102 = 1;
    live().local_echo = 1;
    vt_reset_live();
    p.far().set_room(0);
    std::string chunk;
    for (int i = 0; i < 1000; ++i) chunk += "\x1b[6n";
    for (int round = 0; round < 50; ++round) {
        p.host_sends(chunk);
        if (round == 25) platform::console().push_key(rig::ch('k'));
        p.run();
    }
    // The key was taken (echoed) though its send gave up.
    EXPECT_TRUE(platform::console().queue_empty());
    EXPECT_NE(rig::find_row("k"), -1);
    EXPECT_EQ(p.far().sent(), "");
    // The host reads again: what waited is a few kilobytes, not 50000 replies.
    p.far().set_room(-1);
    p.run();
    std::string sent = p.sent();
    EXPECT_GT(sent.size(), 0u);
    EXPECT_LE(sent.size(), 4096u);
}

}  // namespace
