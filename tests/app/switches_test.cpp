/*
 * Checks how command-line words become a Switches value, and how line settings such as 9600,8N1
 * are read or refused. The option tests go through parse(), which adds the program name and calls
 * parse_switches; the line settings table calls parse_line_arg directly. Bad input shows up in two
 * ways: parse_line_arg returns an empty optional, while parse_switches leaves a message in error.
 * An empty error therefore means that the words were accepted or ignored.
 */
#include <gtest/gtest.h>

#include <vector>

#include "app/switches.h"

namespace {

Switches parse(std::vector<const char*> args) {
    // Real arguments start at index 1, so a name has to fill index 0. The vector is a copy, which
    // leaves the caller's table unchanged.
    args.insert(args.begin(), "korvex");
    return parse_switches(static_cast<int>(args.size()), args.data());
}

// Of /m and /t the first one given wins: "/m /t" starts the host and not the chat, "/t /m" the
// reverse. /s only turns the about box off and combines with either.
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

// Port n is kept at index n - 1, so --com4 fills com_spec[3], and a port that is not named keeps
// an empty spec.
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

namespace {

// The code is the rate divided by 100, so 115200 gives 1152. The largest accepted is 32767, from
// 3276700; 3276800 would need 32768 and is refused, as is 1500050, which is no multiple of 100.
// Below 115200 being a multiple is not enough: 100000 is refused. Parity is taken in either case,
// and a rate alone means 8N1.
TEST(Switches, LineSettingsTable) {
    struct Case {
        const char* text;
        bool valid;
        int code, data;
        char parity;
        int stop;
    } cases[] = {
        {"115200", true, 1152, 8, 'N', 1},  {"115200,8N1", true, 1152, 8, 'N', 1},
        {"2400,7e1", true, 24, 7, 'E', 1},  {"300,7O2", true, 3, 7, 'O', 2},
        {"9600,8N2", true, 96, 8, 'N', 2},  {"57600", true, 576, 8, 'N', 1},
        {"", false, 0, 0, 0, 0},            {"110", false, 0, 0, 0, 0},
        {"9600,8E1", false, 0, 0, 0, 0},    {"9600,9N1", false, 0, 0, 0, 0},
        {"9600,8N3", false, 0, 0, 0, 0},    {"9600,8X1", false, 0, 0, 0, 0},
        {"9600,8N", false, 0, 0, 0, 0},     {"9600,8N1x", false, 0, 0, 0, 0},
        {"9600,", false, 0, 0, 0, 0},       {"fast", false, 0, 0, 0, 0},
        {"-9600", false, 0, 0, 0, 0},       {"99999999999", false, 0, 0, 0, 0},
        // Beyond 115200: any rate in hundreds the setup can keep.
        {"1500000", true, 15000, 8, 'N', 1}, {"3000000,8N1", true, 30000, 8, 'N', 1},
        {"250000", true, 2500, 8, 'N', 1},   {"3276700", true, 32767, 8, 'N', 1},
        {"3276800", false, 0, 0, 0, 0},      {"1500050", false, 0, 0, 0, 0},
        {"100000", false, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        std::optional<LineArg> a = parse_line_arg(c.text);
        // Stops the test at the first wrong verdict, so the fields below are never read from an
        // empty optional.
        ASSERT_EQ(a.has_value(), c.valid) << c.text;
        if (!a) continue;
        EXPECT_EQ(a->baud_code, c.code) << c.text;
        EXPECT_EQ(a->data_bits, c.data) << c.text;
        EXPECT_EQ(a->parity, c.parity) << c.text;
        EXPECT_EQ(a->stop_bits, c.stop) << c.text;
    }
}

// The first unknown option is the one reported: "-x --bad" names -x. Words starting with a slash
// or with no dash raise no error here, and --line without a value is reported with empty quotes.
TEST(Switches, OptionsTable) {
    struct Case {
        std::vector<const char*> args;
        std::string error;  // "" = parses
        bool help, version;
    } cases[] = {
        {{"--help"}, "", true, false},
        {{"-h"}, "", true, false},
        {{"--version"}, "", false, true},
        {{"/s", "junk", "/S"}, "", false, false},  // words that are no switch stay ignored
        {{"--frobnicate"}, "unknown option --frobnicate", false, false},
        {{"-x", "--bad"}, "unknown option -x", false, false},
        {{"--com5=x"}, "unknown option --com5=x", false, false},
        {{"--line"}, "bad line settings for --line: ''", false, false},
        {{"--line", "9600,8E1"}, "bad line settings for --line: '9600,8E1'", false, false},
        {{"--com1=/dev/ttyUSB0@fast"}, "bad line settings in --com1=/dev/ttyUSB0@fast", false, false},
    };
    for (const auto& c : cases) {
        Switches s = parse(c.args);
        // The first argument labels a failure, so each case needs at least one.
        EXPECT_EQ(s.error, c.error) << c.args[0];
        EXPECT_EQ(s.help, c.help) << c.args[0];
        EXPECT_EQ(s.version, c.version) << c.args[0];
    }
}

TEST(Switches, WaitAndList) {
    Switches none = parse({"/s"});
    EXPECT_FALSE(none.wait);
    EXPECT_FALSE(none.list);
    Switches both = parse({"--wait", "--list"});
    EXPECT_EQ(both.error, "");
    EXPECT_TRUE(both.wait);
    EXPECT_TRUE(both.list);
}

// The part after @ goes to com_line and is cut from the spec. --line may take its value after an
// equals sign or as the next word, and it fills line without touching com_line.
TEST(Switches, LineSettingsOnTheCommandLine) {
    Switches s = parse({"--com2=/dev/ttyUSB0@115200,8N1", "--line=2400,7E1"});
    EXPECT_EQ(s.com_spec[1], "/dev/ttyUSB0");
    ASSERT_TRUE(s.com_line[1].has_value());
    EXPECT_EQ(s.com_line[1]->baud_code, 1152);
    EXPECT_FALSE(s.com_line[0].has_value());
    ASSERT_TRUE(s.line.has_value());
    EXPECT_EQ(s.line->baud_code, 24);
    EXPECT_EQ(s.line->parity, 'E');
    // Without an @ the spec stays whole, and the colon before 23 does not start line settings.
    Switches t = parse({"--com1=telnet:bbs.example:23"});
    EXPECT_EQ(t.com_spec[0], "telnet:bbs.example:23");
    EXPECT_FALSE(t.com_line[0].has_value());
    EXPECT_TRUE(t.error.empty());
}

}  // namespace
