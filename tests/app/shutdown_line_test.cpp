// Leaving the program with a line up: the hang-up question, then the modem
// reset and DTR, or the call left as it is.
#include <string>

#include "app/startup.h"
#include "dial/dial_fixture.h"
#include "serial/com.h"

namespace {

using dialtest::DialTest;

TEST_F(DialTest, LeavingAsksWhetherToHangUpALineWithCarrier) {
    const struct {
        const char* what;
        bool carrier;
        std::vector<platform::Key> keys;
        bool asked;
        std::string sent;
        bool dtr_after;
    } cases[] = {
        {"no carrier: no question", false, {}, false, "ATZ\r", false},
        {"Yes (Enter)", true, {dialtest::enter()}, true, "+++ATH0\rATZ\r", true},
        {"No", true, {rig::alt('n')}, true, "", true},
        {"N, the highlighted letter", true, {rig::ch('n')}, true, "", true},
        {"Y", true, {rig::ch('Y')}, true, "+++ATH0\rATZ\r", true},
        {"Esc", true, {dialtest::esc()}, true, "", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        far().reset();
        modem.echo = false;
        far().set_dcd(c.carrier);
        watch = {"Do you want to hang up the line?", "Leaving Korvex"};
        seen.clear();
        // The time is raised before each use, so the first key comes at 200.
        uint64_t t = 100;
        for (const auto& k : c.keys) key_at(t += 100, k);
        shutdown_line();
        // Both texts must be seen where the question is expected; where it is not, one of them
        // missing is enough to pass.
        EXPECT_EQ(saw(watch[0]) && saw(watch[1]), c.asked);
        // Yes sends the hang-up and then the reset. A refusal sends nothing at all, so ATZ is left
        // out too, while without carrier ATZ goes alone.
        EXPECT_EQ(far().take_sent(), c.sent);
        // DTR falls only in the case without carrier; even after Yes it is still up.
        EXPECT_EQ(far().dtr(), c.dtr_after);
        // The port itself stays open in each case, also where DTR was dropped.
        EXPECT_TRUE(com_is_open());
    }
}

}  // namespace
