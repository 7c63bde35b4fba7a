// The hex view over the terminal and hex send, on the in-memory line: the
// view follows what comes in while it is open, closing it gives the
// terminal back as it was with what came meanwhile shown; hex send sends
// exactly its bytes and names a wrong token, sending nothing.
#include <gtest/gtest.h>

#include <string>

#include "app/hex_view.h"
#include "platform/keys.h"
#include "rig/program.h"
#include "settings/emulation.h"
#include "settings/setup.h"

namespace {

namespace sc = platform::scan;
using rig::Program;

}  // namespace

TEST(HexView, ARowIsOffsetHexAndCharacters) {
    const uint8_t b[] = {'A', 'B', 0, 0x7f, 'z', '\r', '\n', 0xff, '1', '2'};
    EXPECT_EQ(hex_row(0x1230, b, sizeof b),
              "00001230  41 42 00 7f 7a 0d 0a ff  31 32                    AB..z...12");
}

TEST(HexView, FollowsWhatComesAndGivesTheTerminalBackWithIt) {
    Program p;
    live().emulation = stored_emulation(Emulation::Ansi);
    p.host_sends("hello ");
    std::string row_open, row_more;
    p.far().after(10, [&] {
        row_open = rig::row_text(2);
        p.far().send("wor\x01ld \x1b[1mB\x1b[0m!");
    });
    p.far().after(20, [&] {
        row_more = rig::row_text(2);
        rig::press(rig::key(sc::ShiftF1 + 4));  // closes it
    });
    rig::press(rig::key(sc::ShiftF1 + 4));
    p.run();
    EXPECT_EQ(row_open.substr(1, 25), "00000000  68 65 6c 6c 6f ") << row_open;
    EXPECT_NE(row_more.find("77 6f  72 01 6c 64"), std::string::npos) << row_more;
    EXPECT_NE(row_more.find("hello wor.ld"), std::string::npos) << row_more;
    // Closed: the terminal as it was, and what came meanwhile shown there
    // (its sequences read as sequences).
    EXPECT_EQ(rig::row_text(2, 0, 15), "hello wor\x01ld B!");
    EXPECT_EQ(rig::find_row("00000000"), -1);
}

TEST(HexSend, TokensOfHexAndEscapes) {
    const struct {
        const char* text;
        std::string bytes;  // "" with error set: refused
        const char* error;
    } kCases[] = {
        {"0d 0a", "\r\n", ""},
        {"0d0a 1B", "\r\n\x1b", ""},
        {"0x1b \\x5b 41", "\x1b[A", ""},
        {"\\r\\n \\t\\e \\0 \\\\ \\s", std::string("\r\n\t\x1b") + '\0' + "\\ ", ""},
        {"  ", "", ""},
        {"0d zz", "", "token 2, \"zz\": not hex or an escape"},
        {"41 4", "", "token 2, \"4\": not hex or an escape"},
        {"\\q", "", "token 1, \"\\q\": not hex or an escape"},
        {"\\x4", "", "token 1, \"\\x4\": not hex or an escape"},
    };
    for (const auto& c : kCases) {
        std::string bytes = "unchanged", error;
        const bool ok = parse_hex_send(c.text, &bytes, &error);
        EXPECT_EQ(ok, std::string(c.error).empty()) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
        if (ok) EXPECT_EQ(bytes, c.bytes) << c.text;
        else EXPECT_EQ(bytes, "unchanged") << c.text;
    }
}

TEST(HexSend, TheDialogSendsExactlyOrNamesTheWrongToken) {
    Program p;
    p.sent();
    rig::press(rig::key(sc::ShiftF1 + 5));
    rig::type("41 zz");
    rig::press(rig::ch('\r'));
    std::string shown;
    p.far().after(10, [&] {
        const int r = rig::find_row("token 2");
        shown = r >= 0 ? rig::row_text(r) : "";

        rig::press(rig::key(sc::End));
        for (int i = 0; i < 2; ++i) rig::press(platform::Key{8, sc::Backspace});
        rig::type("00 ff 0d");
        rig::press(rig::ch('\r'));
    });

    p.run();
    EXPECT_NE(shown.find("token 2, \"zz\": not hex or an escape"), std::string::npos) << shown;
    EXPECT_EQ(p.sent(), std::string("A\0\xff\r", 4));
}
