// How a run ends as a command-line run's exit status (ScriptEngine::
// exit_status) and the error line it leaves, EXIT among the commands.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "fake_env.h"
#include "script/engine.h"

namespace {

using scripttest::FakeEnv;
using scripttest::Reply;

// Checks what a command-line run reports after scripts that end in different ways: the exit
// status, the last error text and the line that failed. Each row gets a new FakeEnv and engine, is
// loaded and run, and the three values are then read from the engine. The rows use 0 for a normal
// end, 1 for an error, 2 for a timeout, 3 for a port that does not open and 4 for Esc, while EXIT
// picks its own from 0 to 255.
struct Case {
    const char* name;
    std::string script;
    int status;
    std::string error;  // error_text() at the end
    int failed_line = 0;
    std::function<void(FakeEnv&)> setup = nullptr;
};

const std::vector<Case> kCases = {
    {"ran to its end", "ECHO \"a\"\n", 0, ""},
    {"END", "END\nBOGUS\n", 0, ""},
    {"EXIT n chooses the status and ends", "EXIT 7\nECHO \"never\"\n", 7, ""},
    {"EXIT alone is 0", "EXIT\n", 0, ""},
    {"EXIT 255", "EXIT 255\n", 255, ""},
    {"EXIT past 255", "EXIT 256\n", 1, "Error line 1  <Script error EXIT - invalid format>", 1},
    {"EXIT not a number", "EXIT x1\n", 1, "Error line 1  <Script error EXIT - invalid format>", 1},
    {"EXIT of many digits", "EXIT 00000000000000000001\n", 1, "Error line 1  <Script error EXIT - invalid format>", 1},
    {"an error", "ECHO \"a\"\nBOGUS\n", 1, "Error line 2  <Script error - Unrecognizable command>", 2},
    {"IN timed out", "IN \"login:\" 3\n", 2, "Error line 1  <Script error IN - timed out on input>", 1},
    {"IN INSTRING timed out", "IN INSTRING\n", 2, "Error line 1  <Script error IN - timed out on input>", 1},
    {"the port did not open again", "BAUD \"1200\"\n", 3, "Error line 1  <Invalid Comport>", 1,
     [](FakeEnv& e) { e.reopen_result = 2; }},
    {"Esc between lines", "ECHO \"a\"\nECHO \"b\"\nECHO \"c\"\n", 4, "", 0, [](FakeEnv& e) { e.esc_at_line = 1; }},
    {"Esc in a wait", "WAIT 10\n", 4, "Error line 1  <Terminated by User>", 1,
     [](FakeEnv& e) { e.keys_at.emplace(1000, ScriptKey::Esc); }},
    {"a command that fails without a text", "DIAL \"555\"\n", 1, "", 1, [](FakeEnv& e) { e.dial_result = 0; }},
    {"a warning the script goes on after", "OUT cpass\nECHO \"on\"\n", 0, ""},
    {"a missing file", "", 1, "Unable to open script file", 0, [](FakeEnv& e) { e.files.clear(); }},
    {"the host answers in time", "IN \"login:\" 3\nEXIT 0\n", 0, "", 0,
     [](FakeEnv& e) { e.host.push_back(Reply{"", "login:", 100}); }},
};

TEST(ScriptExitStatus, EveryEnd) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        FakeEnv env;
        env.files["t.srp"] = c.script;
        if (c.setup) c.setup(env);
        env.start();
        ScriptInString in;
        ScriptEngine e(env, in);
        // A failed load goes to finish() without a run, so the status can be asked for either way.
        if (e.load("t.srp")) e.run();
        else e.finish();
        EXPECT_EQ(e.exit_status(), c.status);
        EXPECT_EQ(e.error_text(), c.error);
        EXPECT_EQ(e.failed_line(), c.failed_line);
        // The EXIT 7 row has an ECHO "never" after its EXIT; seeing the word would mean that the
        // script went on.
        EXPECT_TRUE(env.shown.find("never") == std::string::npos);
    }
}

}  // namespace
