// The end-to-end log-in script (tests/e2e/scripts/telnet_login.srp) run by
// the interpreter through the program's environment on a telnet line to a
// real telnet server: the login, a command, a Ymodem download from sz.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "app/context.h"
#include "platform/clock.h"
#include "rig/rig.h"
#include "rig/telnet_server.h"
#include "rig/tempdir.h"
#include "script/engine.h"
#include "script/program_env.h"
#include "serial/com.h"
#include "serial/port_map.h"
#include "settings/dirs.h"
#include "settings/setup.h"
#include "settings/views.h"
#include "ui/wn.h"

namespace {

// The program's environment with its error boxes recorded instead of
// shown (a box waits for a key no one presses here).
class RecordingEnv : public ProgramScriptEnv {
public:
    std::vector<std::string> errors;
    void error(const std::string& text) override { errors.push_back(text); }
};

TEST(ScriptTelnet, TheLogInScriptLogsInRunsACommandAndReceivesAFileWithYmodem) {
    if (!rig::TelnetServer::available()) GTEST_SKIP() << "telnetd is not installed";
    if (access("/usr/bin/sz", X_OK) != 0) GTEST_SKIP() << "lrzsz is not installed";
    rig::reset();
    platform::clock_use_real();
    setup_defaults();
    rig::TempDir host_dir, here;
    std::string file(20000, 0);
    for (size_t i = 0; i < file.size(); ++i) file[i] = static_cast<char>(i * 31 + 7);
    host_dir.write("kx-e2e.bin", file);
    rig::TelnetServer server("cd " + host_dir.path() + " && exec /bin/sh -i");
    ASSERT_TRUE(server.start());
    com_close();
    com_set_port_spec(2, "telnet:127.0.0.1:" + std::to_string(server.port()));
    live().com_port = 2;
    const LineView v = line_view();
    ASSERT_EQ(com_reopen(v, v.xon_xoff, v.tx_timeout), 0);
    dirs().work_dir = here.path();

    RecordingEnv env;
    ScriptInString in;
    ScriptEngine engine(env, in);
    ASSERT_TRUE(engine.load(std::string(KX_SOURCE_DIR) + "/tests/e2e/scripts/telnet_login.srp"));
    EXPECT_EQ(engine.run(), 1);
    EXPECT_TRUE(env.errors.empty()) << env.errors.front();
    EXPECT_EQ(server.logins(), std::vector<std::string>{"guest"});
    EXPECT_EQ(here.read("kx-e2e.bin"), file);

    if (com_is_open()) com_dtr_off();
    com_close();
    com_set_port_spec(2, "");
    server.stop();
    wn_close_all();
}

}  // namespace
