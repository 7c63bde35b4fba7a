// The script layer's commands reached from the menu tree and the terminal:
// each menu item opens its own box, F1 on the terminal sends its macro, a
// phone-list entry's script runs through the installed runner, and a
// script run from the menu writes where the terminal's cursor was.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>

#include "app/commands.h"
#include "app/main_loop.h"
#include "dial/dial.h"
#include "platform/idle.h"
#include "platform/keys.h"
#include "rig/program.h"
#include "rig/rig.h"
#include "settings/dirs.h"
#include "settings/setup.h"
#include "ui/menu.h"

namespace {

TEST(ScriptWiring, EachMenuCommandOpensItsBox) {
    struct Case {
        Cmd command;
        const char* title;
    } cases[] = {
        {Cmd::RunScript, " Run Script "},
        {Cmd::MacroKeysSet1, " Macro Keys - Set 1 "},
        {Cmd::MacroKeysSet2, " Macro Keys - Set 2 "},
        {Cmd::NetworkNumbers, " Network Numbers "},
        {Cmd::AccountInformation, " Account Information "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        rig::Program p;
        menu_proc proc = menu_command_proc(command(c.command));
        ASSERT_NE(proc, nullptr);
        bool seen = false;
        platform::set_idle_hook([&](uint64_t) {
            seen = seen || rig::find_row(c.title) >= 0;
            rig::press(rig::key(platform::scan::Esc));
        });
        proc();
        EXPECT_TRUE(seen);
        EXPECT_EQ(rig::find_row(c.title), -1);
    }
}

TEST(ScriptWiring, F1OnTheTerminalSendsItsMacro) {
    rig::Program p;
    std::strcpy(live().macro_text[0], "ls -l\\r");
    live().macro_is_script[0] = 0;
    rig::press(rig::key(platform::scan::F1));
    p.run();
    EXPECT_EQ(p.sent(), "ls -l\r");
}

TEST(ScriptWiring, APhoneEntrysScriptRunsThroughTheRunner) {
    rig::Program p;
    ASSERT_TRUE(dial_script_runner());
    {
        std::ofstream f(p.dir().path() + "/hello.srp");
        f << "OUT \"hello\\r\"\nEND";
    }
    EXPECT_NE(dial_script_runner()("hello.srp"), 0);
    EXPECT_EQ(p.sent(), "hello\r");
}

// Connect > Run Script... and Connect > GEnie: the script's output goes
// where the terminal's cursor was (not where the file dialog left it), and
// what the host sends next shows below it.
TEST(ScriptWiring, AScriptFromTheMenuWritesAtTheTerminalsCursorAndTheTerminalGoesOnBelowIt) {
    struct Case {
        const char* file;
        const char* keys;  // after Alt-C
    } cases[] = {{"mark.srp", "rmark.srp\r"}, {"genie.srp", "g"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        rig::Program p;
        std::strcpy(live().genie_user_id, "user");
        std::strcpy(live().genie_password, "pass");
        std::strcpy(live().net_genie, "5551234");
        {
            std::ofstream f(p.dir().path() + "/" + c.file);
            f << "ECHO \"from the script\"\n";
        }
        dirs().work_dir = p.dir().path();
        p.host_sends("before\r\n");
        rig::press(rig::alt('c'), true);
        rig::type(c.keys);
        p.run();
        p.host_sends("after\r\n");
        p.run();
        const int row = rig::find_row("before");
        ASSERT_GE(row, 1);
        EXPECT_EQ(rig::row_text(row + 1, 0, 16), "from the script ");
        EXPECT_EQ(rig::row_text(row + 2, 0, 6), "after ");
    }
}

}  // namespace
