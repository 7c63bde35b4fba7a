// korvex.conf in memory: what each line gives, what is named as not used,
// and a change that touches its own line only.
#include "settings/conf.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace std::string_literals;

// What a file gives: each port's charset (or '-' not set) and the problems.
struct Outcome {
    std::string charsets;  // COM1..COM4: a auto, c cp437, u utf-8, l latin-1, - not set
    std::vector<std::string> problems;
};

Outcome read(const std::string& text) {
    Conf c;
    c.parse(text);
    Outcome o;
    for (int port = 1; port <= kConfPorts; ++port) {
        if (!c.is_set(ConfKey::ComCharset, port)) {
            o.charsets += '-';
            EXPECT_EQ(c.number(ConfKey::ComCharset, port), static_cast<int>(HostCharset::Auto));
            continue;
        }
        o.charsets += "acul"[c.number(ConfKey::ComCharset, port)];
    }
    for (const ConfProblem& p : c.problems())
        o.problems.push_back("line " + std::to_string(p.line) + ": " + p.text);
    return o;
}

std::string printable(const std::string& s) {
    std::string out;
    for (unsigned char c : s) {
        if (c >= 0x20 && c < 0x7F) {
            out.push_back(static_cast<char>(c));
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            out += hex;
        }
    }
    return out;
}

const std::string kNotACharset = ": not auto, cp437, utf-8 or latin-1";

TEST(ConfParse, EveryKindOfLine) {
    struct Case {
        std::string text;
        Outcome want;
    } cases[] = {
        // Good lines, spacing, case, line ends.
        {"COM1.charset = utf-8\n", {"u---", {}}},
        {"  com2.CHARSET=Latin1  \r\n", {"-l--", {}}},
        {"\tCOM3.charset\t=\tISO-8859-1", {"--l-", {}}},
        {"COM4.charset = CP437\r\nCOM1.charset = auto\r\n", {"a--c", {}}},
        {"\xEF\xBB\xBF" "COM1.charset = utf8\n", {"u---", {}}},
        // Comments and blank lines; a '#' after the start is part of the value.
        {"# COM1.charset = utf-8\n\n   \n\t# x = y\n#\n", {"----", {}}},
        {"COM1.charset = utf-8 # mine\n",
         {"----", {"line 1: COM1.charset = \"utf-8 # mine\"" + kNotACharset}}},
        // The last line of a key counts; a bad one leaves the earlier value.
        {"COM1.charset = cp437\nCOM1.charset = utf-8\n", {"u---", {}}},
        {"COM1.charset = utf-8\nCOM1.charset = klingon\n",
         {"u---", {"line 2: COM1.charset = \"klingon\"" + kNotACharset}}},
        // Bad values.
        {"COM1.charset =\n", {"----", {"line 1: COM1.charset = \"\"" + kNotACharset}}},
        {"COM1.charset = a=b\n", {"----", {"line 1: COM1.charset = \"a=b\"" + kNotACharset}}},
        {"COM1.charset = ut\0f-8\n"s,
         {"----", {"line 1: COM1.charset = \"ut?f-8\"" + kNotACharset}}},
        {"COM1.charset = utf-8\rCOM2.charset = latin1\n",
         {"----", {"line 1: COM1.charset = \"utf-8?COM2.charse...\"" + kNotACharset}}},
        {"COM1.charset = " + std::string(5000, 'x') + "\n",
         {"----", {"line 1: COM1.charset = \"xxxxxxxxxxxxxxxxx...\"" + kNotACharset}}},
        // Keys the program does not know, and ports it does not have.
        {"frob = 1\n", {"----", {"line 1: unknown key frob"}}},
        {"COM1.frob = 1\n", {"----", {"line 1: unknown key COM1.frob"}}},
        {"COM1.char\xffset = auto\n", {"----", {"line 1: unknown key COM1.char?set"}}},
        {std::string(1000, 'k') + " = 1\n",
         {"----", {"line 1: unknown key " + std::string(29, 'k') + "..."}}},
        {"charset = utf-8\n",
         {"----", {"line 1: charset needs a port: COM1.charset to COM4.charset"}}},
        {"COM5.charset = utf-8\nCOM0.charset = auto\nCOM01.charset = auto\n",
         {"----",
          {"line 1: COM5.charset: there is no port COM5 (COM1 to COM4)",
           "line 2: COM0.charset: there is no port COM0 (COM1 to COM4)",
           "line 3: COM01.charset: there is no port COM01 (COM1 to COM4)"}}},
        // Lines that are no key = value.
        {"COM1 charset utf-8\n", {"----", {"line 1: no '=' in COM1 charset utf-8"}}},
        {"= utf-8\n", {"----", {"line 1: no key before '='"}}},
        // Line numbers count every line, comments and blanks too.
        {"# mine\n\nfrob = 1\r\nCOM2.charset = latin-1\nzap\n",
         {"-l--", {"line 3: unknown key frob", "line 5: no '=' in zap"}}},
        {"", {"----", {}}},
        {"\n\n\r\n", {"----", {}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(printable(c.text.substr(0, 80)));
        const Outcome got = read(c.text);
        EXPECT_EQ(got.charsets, c.want.charsets);
        EXPECT_EQ(got.problems, c.want.problems);
    }
}

// The value kinds the coming keys take, read through rows made here.
TEST(ConfParse, EveryKindOfValue) {
    constexpr ChoiceWord kWords[] = {{"never", 0}, {"always", 1}, {"on-busy", 2}, {"busy", 2}};
    const ConfKeyDef kBool{ConfKey::ComCharset, "b", ConfType::Bool, false, "no"};
    const ConfKeyDef kInt{ConfKey::ComCharset, "i", ConfType::Int, false, "200", 200, 10000};
    const ConfKeyDef kChoice{
        ConfKey::ComCharset, "c", ConfType::Choice, false, "never", 0, 0, kWords};
    const ConfKeyDef kText{ConfKey::ComCharset, "t", ConfType::Text, false, "", 0, 8};
    struct Case {
        const ConfKeyDef* key;
        std::string value;
        bool ok;
        int number;
        std::string written;  // or why not
    } cases[] = {
        {&kBool, "yes", true, 1, "yes"},
        {&kBool, "NO", true, 0, "no"},
        {&kBool, "On", true, 1, "yes"},
        {&kBool, "off", true, 0, "no"},
        {&kBool, "true", true, 1, "yes"},
        {&kBool, "FALSE", true, 0, "no"},
        {&kBool, "1", true, 1, "yes"},
        {&kBool, "0", true, 0, "no"},
        {&kBool, "", false, 0, "not yes or no"},
        {&kBool, "y", false, 0, "not yes or no"},
        {&kBool, "2", false, 0, "not yes or no"},
        {&kInt, "200", true, 200, "200"},
        {&kInt, "10000", true, 10000, "10000"},
        {&kInt, "+500", true, 500, "500"},
        {&kInt, "0500", true, 500, "500"},
        {&kInt, "199", false, 0, "not a number from 200 to 10000"},
        {&kInt, "10001", false, 0, "not a number from 200 to 10000"},
        {&kInt, "-300", false, 0, "not a number from 200 to 10000"},
        {&kInt, "", false, 0, "not a number from 200 to 10000"},
        {&kInt, "+", false, 0, "not a number from 200 to 10000"},
        {&kInt, "3e2", false, 0, "not a number from 200 to 10000"},
        {&kInt, "300 lines", false, 0, "not a number from 200 to 10000"},
        {&kInt, "99999999999999999999", false, 0, "not a number from 200 to 10000"},
        {&kChoice, "Always", true, 1, "always"},
        {&kChoice, "busy", true, 2, "on-busy"},
        {&kChoice, "sometimes", false, 0, "not never, always or on-busy"},
        {&kText, "AT#CID=1", true, 0, "AT#CID=1"},
        {&kText, "", true, 0, ""},
        {&kText, "12345678", true, 0, "12345678"},
        {&kText, "123456789", false, 0, "longer than 8 bytes"},
        {&kText, "a\tb", false, 0, "holds a control character"},
        {&kText, "a\x7f", false, 0, "holds a control character"},
        {&kText, "a\0b"s, false, 0, "holds a control character"},
        {&kText, "caf\xc3\xa9", true, 0, "caf\xc3\xa9"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key->name) + " = " + printable(c.value));
        const ConfValueRead r = conf_read_value(*c.key, c.value);
        EXPECT_EQ(r.ok, c.ok);
        EXPECT_EQ(r.ok ? r.written : r.why, c.written);
        if (!c.ok) continue;
        EXPECT_EQ(r.number, c.number);
        if (c.key->type == ConfType::Text) {
            EXPECT_EQ(r.text, c.value);
        }
    }
}

// Every row of the table: in its place, a name of its own, a default that
// reads, and a choice's words standing for distinct values where they differ.
TEST(ConfKeys, EveryRowIsWhole) {
    std::vector<std::string> names;
    for (size_t i = 0; i < conf_keys().size(); ++i) {
        const ConfKeyDef& d = conf_keys()[i];
        SCOPED_TRACE(std::string(d.name));
        EXPECT_EQ(static_cast<size_t>(d.id), i);
        EXPECT_TRUE(conf_read_value(d, d.default_value).ok);
        EXPECT_EQ(conf_read_value(d, d.default_value).written, d.default_value);
        for (const std::string& n : names) EXPECT_NE(n, std::string(d.name));
        names.emplace_back(d.name);
        if (d.type == ConfType::Choice) {
            EXPECT_FALSE(d.words.empty());
        }
    }
    EXPECT_EQ(names.size(), static_cast<size_t>(kConfKeyCount));
}

// A change: the value's bytes on the last line naming the key, or a new
// line; everything else as it was, byte for byte.
TEST(ConfSet, RewritesItsOwnLineOnly) {
    const std::string kKept =
        "# my settings\r\n"
        "\n"
        "  frob   =  keep me  \n"
        "COM2.charset=latin1\t\n"
        "nonsense line\n"
        "\xEF\xBB\xBF not a mark here\n"
        "COM1.charset = zzz # bad\n";
    struct Case {
        std::string before;
        int port;
        std::string value;
        std::string after;
        HostCharset now;
    } cases[] = {
        {kKept, 2, "UTF8",
         "# my settings\r\n\n  frob   =  keep me  \nCOM2.charset=utf-8\t\n"
         "nonsense line\n\xEF\xBB\xBF not a mark here\nCOM1.charset = zzz # bad\n",
         HostCharset::Utf8},
        // The last line naming the key gets it, even a line whose value was bad.
        {kKept, 1, "cp437", kKept.substr(0, kKept.size() - 10) + "cp437\n", HostCharset::Cp437},
        {"COM3.charset = auto\nCOM3.charset = cp437\n", 3, "latin-1",
         "COM3.charset = auto\nCOM3.charset = latin-1\n", HostCharset::Latin1},
        {"\xEF\xBB\xBF" "COM1.charset=auto", 1, " utf-8 ", "\xEF\xBB\xBF" "COM1.charset=utf-8",
         HostCharset::Utf8},
        {"com4.charset =\r\n", 4, "auto", "com4.charset = auto\r\n", HostCharset::Auto},
        // A new line: ended as the last ended line is, after a last line
        // that had no end.
        {kKept, 4, "utf-8", kKept + "COM4.charset = utf-8\n", HostCharset::Utf8},
        {"# mine", 3, "cp437", "# mine\nCOM3.charset = cp437\n", HostCharset::Cp437},
        {"# mine\r\nfrob = 1", 3, "cp437", "# mine\r\nfrob = 1\r\nCOM3.charset = cp437\r\n",
         HostCharset::Cp437},
        {"", 1, "auto", "COM1.charset = auto\n", HostCharset::Auto},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(printable(c.before) + " <- COM" + std::to_string(c.port) + " " + c.value);
        Conf conf;
        conf.parse(c.before);
        EXPECT_EQ(conf.set(ConfKey::ComCharset, c.port, c.value), "");
        EXPECT_EQ(printable(conf.bytes()), printable(c.after));
        EXPECT_TRUE(conf.is_set(ConfKey::ComCharset, c.port));
        // Read again, the file gives the new value and nothing else moved.
        EXPECT_EQ(conf.number(ConfKey::ComCharset, c.port), static_cast<int>(c.now));
        Conf again;
        again.parse(conf.bytes());
        EXPECT_EQ(again.number(ConfKey::ComCharset, c.port), static_cast<int>(c.now));
    }
}

TEST(ConfSet, ABadValueOrPortChangesNothing) {
    const std::string kFile = "# x\nCOM1.charset = utf-8\n";
    struct Case {
        int port;
        std::string value, why;
    } cases[] = {
        {1, "klingon", "COM1.charset = \"klingon\"" + kNotACharset},
        {1, "utf-8\nfrob = 1", "COM1.charset = \"utf-8?frob = 1\"" + kNotACharset},
        {1, "", "COM1.charset = \"\"" + kNotACharset},
        {5, "auto", "COM5.charset: there is no port COM5"},
        {0, "auto", "COM0.charset: there is no port COM0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.port);
        Conf conf;
        conf.parse(kFile);
        EXPECT_EQ(conf.set(ConfKey::ComCharset, c.port, c.value), c.why);
        EXPECT_EQ(conf.bytes(), kFile);
        EXPECT_EQ(conf.number(ConfKey::ComCharset, 1), static_cast<int>(HostCharset::Utf8));
    }
}

TEST(ConfSet, APortOutOfRangeReadsTheDefault) {
    Conf conf;
    conf.parse("COM1.charset = utf-8\n");
    for (int port : {0, 5, -1, 100}) {
        EXPECT_FALSE(conf.is_set(ConfKey::ComCharset, port)) << port;
        EXPECT_EQ(conf.number(ConfKey::ComCharset, port), static_cast<int>(HostCharset::Auto));
    }
}

}  // namespace
