#include <gtest/gtest.h>

#include <vector>

#include "app/switches.h"

namespace {

Switches parse(std::vector<const char*> args) {
    args.insert(args.begin(), "korvex");
    return parse_switches(static_cast<int>(args.size()), args.data());
}

TEST(Switches, SlashSwitches) {
    struct Case {
        std::vector<const char*> args;
        bool host, chat, about;
    } cases[] = {
        {{}, false, false, true},
        {{"/m", "/t"}, true, false, true},
        {{"/t", "/m"}, false, true, true},
        {{"/s"}, false, false, false},
        {{"/S", "/M", "/T"}, false, false, true},  // case counts
        {{"junk", "/s", "/m"}, true, false, false},
    };
    for (const auto& c : cases) {
        Switches s = parse(c.args);
        EXPECT_EQ(s.start_host, c.host);
        EXPECT_EQ(s.start_chat, c.chat);
        EXPECT_EQ(s.show_about, c.about);
    }
}

TEST(Switches, PortSpecs) {
    Switches s = parse({"--com1=/dev/ttyUSB0", "--com4=telnet:bbs.example:23", "--com5=x"});
    EXPECT_EQ(s.com_spec[0], "/dev/ttyUSB0");
    EXPECT_EQ(s.com_spec[1], "");
    EXPECT_EQ(s.com_spec[3], "telnet:bbs.example:23");
}

TEST(Switches, Charset) {
    EXPECT_EQ(parse({"--charset=utf-8"}).charset, "utf-8");
    EXPECT_EQ(parse({"/s"}).charset, "");
}

}  // namespace
