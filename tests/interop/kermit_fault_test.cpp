// Transfers with C-Kermit through the line simulator, one bit error in
// about 2000 bytes: each ends with the file intact and success on both sides, or with
// an error packet; a damaged file is never reported received.
#include <gtest/gtest.h>

#include "interop/kermit_session.h"
#include "platform/clock.h"
#include "rig/rig.h"
#include "rig/tempdir.h"

namespace {

struct FaultCase {
    const char* name;
    kt::Pairing pairing;
    int window;
    size_t size;
    unsigned seed;
    bool defaults = false;  // both sides at their defaults (long packets)
    bool reliable = false;  // both sides told the line is reliable: they stream on a noisy line
};

void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

class KermitFaults : public ::testing::TestWithParam<FaultCase> {};

TEST_P(KermitFaults, IntactOrAnErrorNeverACorruptSuccess) {
    const FaultCase& fc = GetParam();
    rig::reset();
    platform::clock_use_real();
    if (!kt::have_program("kermit")) GTEST_SKIP() << "C-Kermit is not installed";
    rig::TempDir send_dir, recv_dir;
    kt::SessionConfig c;
    c.pairing = fc.pairing;
    c.window = fc.window;
    c.line.baud = 115200;
    c.line.delay_ms = 5;
    c.line.error_rate = 1.0 / 2000;
    c.line.seed = fc.seed;
    c.use_linesim = true;
    c.send_dir = send_dir.path();
    c.recv_dir = recv_dir.path();
    c.data = kt::random_bytes(fc.size, fc.seed);
    c.defaults = fc.defaults;
    c.reliable = fc.reliable;
    kt::SessionResult r = kt::run_session(c);
    SCOPED_TRACE(::testing::Message() << "corrupted " << r.line.corrupted << " of "
                                      << r.line.bytes[0] + r.line.bytes[1] << " bytes; ours: "
                                      << (r.ours.error ? r.ours.error_text : "no error"));
    EXPECT_GT(r.line.corrupted, 0);
    if (r.receiver_ok) {
        EXPECT_TRUE(r.identical) << "a damaged file was reported received";
    }
    if (fc.pairing == kt::Pairing::CkermitToOurs && r.ours.files_done == 1) {
        EXPECT_TRUE(r.identical);
    }
    if (!(r.identical && r.receiver_ok && r.sender_ok)) {
        // Not a clean success: it must have ended with an error packet.
        EXPECT_TRUE(r.ours.error || r.rc_send != 0 || r.rc_recv != 0);
    }
    // With windows the line errors are repaired without giving up; a
    // stream on a noisy line ends (cleanly) at its first error.
    if (fc.reliable) {
        EXPECT_FALSE(r.identical && r.receiver_ok && r.sender_ok);
    } else if (fc.window > 1) {
        EXPECT_TRUE(r.identical && r.receiver_ok && r.sender_ok);
    }
}

const FaultCase kFaultCases[] = {
    {"we_send_windowed", kt::Pairing::OursToCkermit, 31, 50000, 11},
    {"we_receive_windowed", kt::Pairing::CkermitToOurs, 31, 50000, 12},
    {"we_send_stop_and_wait", kt::Pairing::OursToCkermit, 1, 8000, 13},
    {"we_receive_stop_and_wait", kt::Pairing::CkermitToOurs, 1, 8000, 14},
    {"we_send_long_packets", kt::Pairing::OursToCkermit, 0, 50000, 15, true},
    {"we_receive_long_packets", kt::Pairing::CkermitToOurs, 0, 50000, 16, true},
    {"we_stream_on_a_noisy_line", kt::Pairing::OursToCkermit, 0, 50000, 17, true, true},
    {"we_take_a_stream_on_a_noisy_line", kt::Pairing::CkermitToOurs, 0, 50000, 18, true, true},
};

INSTANTIATE_TEST_SUITE_P(Line, KermitFaults, ::testing::ValuesIn(kFaultCases),
                         [](const ::testing::TestParamInfo<FaultCase>& p) { return std::string(p.param.name); });

}  // namespace
