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
    menu* MenuTree::*in;
    const char* item;      // the item's text as the menu shows it
    const char* expected;  // the box's text
};

const Case kCases[] = {
    {&MenuTree::editor, "Old File", "Editor: Old File is not available yet"},
    {&MenuTree::setup, "Host Mode Setup...", "Host Mode Setup is not available yet"},
    {&MenuTree::services, "Account Information...", "Account Information is not available yet"},
    {&MenuTree::macros, "Set 2...", "Macro Keys Set 2 is not available yet"},
    {&MenuTree::connect, "Host Mode", "Host Mode is not available yet"},
    {&MenuTree::connect, "Run Script...", "Run Script is not available yet"},
    {&MenuTree::connect, "GEnie", "GEnie is not available yet"},
};

int item_index(const menu* m, const std::string& text) {
    for (int i = 0; i < m->count; ++i)
        if (std::string(m->items[i].text).rfind(text, 0) == 0) return i;
    return -1;
}

TEST(MenuPlaceholders, SayNotAvailableYet) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.item);
        rig::Program p;
        const menu* m = menu_tree().*c.in;
        int i = item_index(m, c.item);
        ASSERT_GE(i, 0);
        menu_proc proc = menu_command_proc(menu_command_of(const_cast<menu*>(m), i));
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
