#include "settings/emulation.h"

#include <gtest/gtest.h>

#include "settings/line_text.h"

namespace {

// Every stored number, and one a damaged file may carry: which questions
// each answers yes to, and its name.
TEST(Emulation, WhatEachStoredNumberIs) {
    struct Case {
        int stored;
        bool known, vt, vt1xx;
        const char* name;
    } cases[] = {
        {0, true, false, false, "ANSI"}, {1, true, false, false, "TTY"},
        {2, true, true, true, "VT100"},  {3, true, true, false, "VT52"},
        {4, true, true, true, "VT102"},  {5, true, false, false, "FAX"},
        {6, true, true, true, "Xterm"},  {7, false, false, false, ""},
        {-1, false, false, false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        const Emulation e = emulation_of(c.stored);
        EXPECT_EQ(stored_emulation(e), c.stored);
        EXPECT_EQ(emulation_known(c.stored), c.known);
        EXPECT_EQ(is_vt(e), c.vt);
        EXPECT_EQ(is_vt1xx(e), c.vt1xx);
        EXPECT_STREQ(terminal_name(e), c.name);
    }
}

}  // namespace
