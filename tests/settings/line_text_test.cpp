/*
 * Checks the fixed-width line settings text and the telnet terminal type, both worked out from a
 * stored emulation number.
 */
#include <gtest/gtest.h>

#include "settings/line_text.h"

namespace {

TEST(LineSettingsText, Format) {
    struct Case {
        // baud counts hundreds: 192 prints as 19200, right-aligned in seven columns after a name
        // in eight.
        int baud, data, stop;
        char parity;
        int emulation;
        const char* text;
    } cases[] = {
        {192, 8, 1, 'N', 1, "     TTY  19200-8-N-1"},
        {1152, 7, 2, 'E', 4, "   VT102 115200-7-E-2"},
        {3, 8, 1, 'O', 0, "    ANSI    300-8-O-1"},
        {24, 8, 1, 'N', 5, "     FAX   2400-8-N-1"},
    };
    for (const auto& c : cases) {
        char buf[32];
        line_settings_text(buf, sizeof buf, c.baud, c.data, c.stop, c.parity,
                           emulation_of(c.emulation));
        EXPECT_STREQ(buf, c.text);
    }
}

TEST(LineText, TelnetTerminalTypeIsOneHostsKnow) {
    // FAX (5) answers DUMB as TTY does, and so does 9, which is no emulation.
    const char* const want[] = {"ANSI", "DUMB", "VT100", "VT52", "VT102", "DUMB", "xterm-256color"};
    for (int e = 0; e <= 6; ++e) EXPECT_STREQ(telnet_terminal_type(emulation_of(e)), want[e]) << e;
    EXPECT_STREQ(telnet_terminal_type(emulation_of(9)), "DUMB");
}

}  // namespace
