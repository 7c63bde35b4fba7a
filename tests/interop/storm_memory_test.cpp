// Telnet option storms from a far end that never reads (4 KB receive
// buffer), on the real driver and reader thread over 127.0.0.1: a telnet
// host, a host the built-in modem dialled, a caller the built-in modem
// answered. The answers it is owed stay bounded: the process's memory
// during the storm stays near where it started (the answers once grew it
// by 140 MB a second), and after the line closes it is back there.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <string>

#include "platform/clock.h"
#include "platform/idle.h"
#include "rig/net.h"
#include "rig/rig.h"
#include "rig/storm_peer.h"
#include "rig/tempdir.h"
#include "serial/com.h"
#include "serial/port_map.h"
#include "settings/dirs.h"

namespace {

using S = std::string;
constexpr char IAC = '\xff', SB = '\xfa', SE = '\xf0', DO = '\xfd', DONT = '\xfe';
constexpr char TTYPE = 24, NAWS = 31;

// Bytes of storm: answered in full, a few hundred megabytes.
constexpr size_t kStormBytes = 48u << 20;
// Growth allowed during and after: the kernel's socket buffers, the
// allocator's arenas, the storm's own sender.
constexpr size_t kGrowthBound = 12u << 20;

const struct Storm {
    const char* name;
    S pattern;
} kStorms[] = {
    {"TTYPE", S{IAC, DO, TTYPE, IAC, SB, TTYPE, 1, IAC, SE}},
    {"NAWS", S{IAC, DO, NAWS, IAC, DONT, NAWS}},
};

rig::StormPeer::Options storm_options(const Storm& s) {
    rig::StormPeer::Options o;
    o.pattern = s.pattern;
    o.total = kStormBytes / s.pattern.size() * s.pattern.size();
    return o;
}

// What arrives for the program, read and dropped; true once text came.
bool drain_until(const S& text, int ms) {
    S got;
    return rig::wait_for([&] {
        uint8_t buf[512];
        for (int n; (n = com_read(buf, sizeof buf)) > 0;) got.append(reinterpret_cast<char*>(buf), static_cast<size_t>(n));
        return got.find(text) != S::npos;
    }, ms);
}

class StormMemory : public ::testing::Test {
protected:
    void SetUp() override {
        rig::reset();
        platform::clock_use_real();
        dirs().help_dir = dir_.path();
        com_close();
    }
    void TearDown() override {
        com_close();
        com_set_port_spec(2, "");
    }

    // Opens COM2 on spec and runs connect, which starts peer's storm; then
    // the memory before, the most during and after the line closed.
    void measure(const Storm& storm, const S& spec, rig::StormPeer& peer, const std::function<bool()>& connect) {
        SCOPED_TRACE(storm.name);
        com_close();
        com_set_port_spec(2, spec);
        ASSERT_EQ(com_open(2, 'N', 1, 8, 96, 0, 0, 3, 0), 0) << com_open_error();
        const size_t before = rig::resident_bytes();
        ASSERT_TRUE(connect());
        size_t most = before;
        rig::wait_for([&] {
            uint8_t buf[512];
            while (com_read(buf, sizeof buf) > 0) {
            }
            most = std::max(most, rig::resident_bytes());
            return peer.finished();
        }, 60000, 20);
        ASSERT_EQ(peer.sent(), storm_options(storm).total) << "the storm was read to its end";
        most = std::max(most, rig::resident_bytes());
        peer.stop();
        com_dtr_off();
        rig::wait_for([] { return com_carrier() == 0; }, 5000);
        com_close();
        const size_t after = rig::resident_bytes();
        EXPECT_LE(most, before + kGrowthBound) << "before " << before << " during " << most;
        EXPECT_LE(after, before + kGrowthBound / 2) << "before " << before << " after " << after;
    }

    rig::TempDir dir_;
};

TEST_F(StormMemory, TelnetLine) {
    for (const Storm& s : kStorms) {
        rig::StormPeer host;
        ASSERT_TRUE(host.host(storm_options(s)));
        // com_open connects, and the host's storm runs.
        measure(s, "telnet:127.0.0.1:" + std::to_string(host.port()), host,
                [&] { return rig::wait_for([&] { return host.connected(); }, 5000); });
    }
}

TEST_F(StormMemory, ModemDialledOut) {
    for (const Storm& s : kStorms) {
        rig::StormPeer host;
        ASSERT_TRUE(host.host(storm_options(s)));
        measure(s, "modem", host, [&] {
            com_puts(("ATDT127.0.0.1:" + std::to_string(host.port()) + "\r").c_str());
            return drain_until("CONNECT", 10000);
        });
    }
}

TEST_F(StormMemory, ModemAnswered) {
    for (const Storm& s : kStorms) {
        int port = 0;
        close(rig::listen_loopback(&port));
        rig::StormPeer caller;
        measure(s, "modem:listen=127.0.0.1:" + std::to_string(port), caller, [&] {
            com_puts("ATS0=1\r");
            if (!drain_until("OK", 5000)) return false;
            return caller.call(port, storm_options(s)) && drain_until("CONNECT", 10000);
        });
    }
}

}  // namespace
