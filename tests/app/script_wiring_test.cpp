// The script layer's commands reached from the menu tree and the terminal:
// each menu item opens its own box, F1 on the terminal sends its macro, and
// a phone-list entry's script runs through the installed runner.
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

}  // namespace
