// Commands whose owners have not landed say so in a box instead of doing
// nothing.
#include <gtest/gtest.h>

#include <string>

#include "app/menu_tree.h"
#include "platform/idle.h"
#include "platform/keys.h"
#include "rig/program.h"
#include "rig/rig.h"
#include "ui/menu.h"

namespace {

struct Case {
    Cmd command;
    const char* expected;  // the box's text
};

const Case kCases[] = {
    {Cmd::EditorOldFile, "Editor: Old File is not available yet"},
};

TEST(MenuPlaceholders, SayNotAvailableYet) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.expected);
        rig::Program p;
        menu_proc proc = menu_command_proc(command(c.command));
        ASSERT_NE(proc, nullptr);
        // The box waits for a key: look at the screen, then close it.
        bool seen = false;
        platform::set_idle_hook([&](uint64_t) {
            seen = seen || rig::find_row(c.expected) >= 0;
            rig::press(rig::key(platform::scan::Esc));
        });
        const std::string before = rig::row_text(12);
        proc();
        EXPECT_TRUE(seen);
        EXPECT_EQ(rig::find_row(c.expected), -1);  // gone again
        EXPECT_EQ(rig::row_text(12), before);
    }
}

}  // namespace
