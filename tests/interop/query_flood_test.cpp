// A host floods terminal queries (cursor position, identification, status,
// ENQ with an answer-back, VT52's identify) over a raw TCP line on
// 127.0.0.1, through a 4 KB receive buffer, reading what it is sent or
// never: Alt-H typed meanwhile shows the help window while the flood still
// runs (the receive pass once took the flood first, for up to a minute).
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <utility>
#include <string>

#include "app/main_loop.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/idle.h"
#include "rig/net.h"
#include "rig/program.h"
#include "rig/rig.h"
#include "rig/storm_peer.h"
#include "serial/com.h"
#include "serial/com_internal.h"
#include "serial/port_map.h"
#include "settings/setup.h"
#include "ui/help.h"
#include "term/vt.h"

namespace {

// Enough flood that taking it all first lasts far longer than a key wait.
constexpr size_t kFloodBytes = 256u << 20;
// Of the flood the program may take between a key and its effect: a
// frame's work, which at any speed a machine takes queries is far less
// (the receive pass once took everything that came, hundreds of MB).
constexpr uint64_t kFloodMeanwhile = 16u << 20;

const struct Query {
    const char* name;
    std::string request;
    int emulation;           // 0 ANSI, 2 VT100, 3 VT52, 4 VT102
    std::string first = "";  // sent once before the requests
} kQueries[] = {
    {"cursor position, VT102", "\x1b[6n", 4},
    {"cursor position, VT100", "\x1b[6n", 2},
    {"identification, VT102", "\x1b[c", 4},
    {"identification, VT100", "\x1b[c", 2},
    {"status, VT102", "\x1b[5n", 4},
    {"ENQ with an answer-back, VT102", "\x05", 4},
    {"identify, VT52", "\x1bZ", 3},
    // Sequences that never end.
    {"ENQ after ENQ inside one sequence, VT102", "\x05", 4, "\x1b"},
    {"ESC after ESC, VT102", "\x1b", 4},
    {"NULs inside a CSI, VT100", std::string(1, '\0'), 2, "\x1b["},
    {"ESC [ after ESC [, ANSI", "\x1b[", 0},
};

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// What the user does once the flood has brought `after` bytes: Alt-H, and
// Esc when the help window has been shown (presented). The keys appear at
// the first look at the keyboard from then on, as a terminal's keys
// arrive whatever the program is doing.
class HelpDuringFlood : public platform::Console {
public:
    HelpDuringFlood(uint64_t after, std::function<bool()> flooding)
        : after_(after), flooding_(std::move(flooding)) {}
    void pump() override {
        if (typed_ || serial::com_line().received() < after_) return;
        typed_ = true;
        typed_at_ = serial::com_line().received();
        push_key(rig::alt('h'));
    }
    void present(platform::Screen&) override {
        if (!typed_ || shown_ || rig::find_row(kHelpIndexText) == -1) return;
        shown_ = true;
        shown_during_ = flooding_();
        flood_meanwhile_ = serial::com_line().received() - typed_at_;
        push_key({27, platform::scan::Esc});
    }
    bool done() const { return shown_ && queue_empty(); }
    // The window was shown while the flood ran, and the program took a
    // small part of the flood between the key and the window.
    bool shown_soon() const { return shown_during_ && flood_meanwhile_ <= kFloodMeanwhile; }
    static constexpr const char* kHelpIndexText = "ABC's of Korvex";

private:
    uint64_t after_;
    std::function<bool()> flooding_;
    bool typed_ = false, shown_ = false, shown_during_ = false;
    uint64_t typed_at_ = 0, flood_meanwhile_ = 0;
};

class QueryFlood : public ::testing::Test {
protected:
    // Floods with q and runs the main loop's passes; true when Alt-H typed
    // meanwhile showed the help window soon, while the flood still ran.
    bool help_shown_during_flood(const Query& q, bool host_reads) {
        rig::Program program;
        platform::set_idle_hook(nullptr);
        platform::clock_use_real();
        const std::string data = std::string(KX_SOURCE_DIR) + "/data/";
        for (const char* f : {"help.dat", "help.ndx"}) program.dir().write(f, slurp(data + f));
        if (help_init() != 1) return false;
        setup_block& l = live();
        l.emulation = static_cast<decltype(l.emulation)>(q.emulation);
        l.vt102 = q.emulation == 4;
        std::snprintf(l.answerback, sizeof l.answerback, "%s", "KORVEX ANSWERBACK");
        vt_reset_live();
        rig::StormPeer host;
        rig::StormPeer::Options o;
        o.prefix = q.first;
        o.pattern = q.request;
        o.total = kFloodBytes / o.pattern.size() * o.pattern.size();
        o.reads = host_reads;
        if (!host.host(o)) return false;
        com_close();
        com_set_port_spec(1, "tcp:127.0.0.1:" + std::to_string(host.port()));
        program.reopen();
        if (!com_is_open()) return false;
        auto console = std::make_unique<HelpDuringFlood>(serial::com_line().received() + (1u << 20),
                                                         [&] { return !host.finished(); });
        const HelpDuringFlood* user = console.get();
        platform::set_console(std::move(console));
        while (!user->done() && !host.finished()) main_pass();
        const bool soon = user->shown_soon();
        host.stop();
        com_close();
        return soon;
    }
};

TEST_F(QueryFlood, HelpOpensWhileAHostThatNeverReadsFloods) {
    for (const Query& q : kQueries) EXPECT_TRUE(help_shown_during_flood(q, false)) << q.name;
}

TEST_F(QueryFlood, HelpOpensWhileAHostThatReadsFloods) {
    for (const Query& q : kQueries) EXPECT_TRUE(help_shown_during_flood(q, true)) << q.name;
}

}  // namespace
