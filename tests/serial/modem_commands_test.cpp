// The built-in modem's command side on its own: lines, registers, result
// codes, the escape sequence's timing rules, dial strings and the number
// map.
#include <gtest/gtest.h>

#include <string>

#include "serial/modem_commands.h"
#include "serial/modem_numbers.h"
#include "rig/printable.h"

namespace {

using serial::ModemAction;
using serial::ModemResult;

// Everything the terminal gets for the bytes typed in command mode: echo,
// texts and results (dial, answer and on-line ask the device, shown here
// as <D...>, <A>, <O>).
std::string session(const std::string& typed, serial::ModemRegisters* regs = nullptr) {
    // Without registers from the caller each call starts from the defaults; with them, settings
    // carry over from one call to the next.
    serial::ModemRegisters own;
    serial::ModemRegisters& r = regs ? *regs : own;
    // The editor lives for one call, so the line that A/ repeats must be typed in the same string.
    serial::ModemLineEditor ed;
    std::string out;
    for (unsigned char b : typed) {
        // The editor appends the echo to out itself, before any result of the line, so the output
        // has the order a terminal would see.
        auto step = ed.feed(b, r, &out);
        if (step == serial::ModemLineEditor::Step::TooLong) {
            out += serial::modem_result_text(r, ModemResult::Error);
            continue;
        }
        // No line is complete yet: the byte was only added, echoed or ignored.
        if (step == serial::ModemLineEditor::Step::None) continue;
        auto o = serial::modem_execute(r, ed.line());
        out += o.text;
        // The marker stands after the command's texts and before its result, so the cases also fix
        // that order.
        if (o.hangup) out += "<H>";
        switch (o.action) {
            // The result text is made after the whole line has run, with the registers as the line
            // left them: ATV0 already answers with 0 and a carriage return. The other actions give
            // no result here, as it depends on the device.
            case ModemAction::None: out += serial::modem_result_text(r, o.result); break;
            case ModemAction::Dial: out += "<D" + o.dial + ">"; break;
            case ModemAction::Answer: out += "<A>"; break;
            case ModemAction::Online: out += "<O>"; break;
        }
    }
    return out;
}

// The expected text is the echo followed by the answers. Commands on a line run from left to right
// and share state: in ATS7?=20? the first query gives 050, the assignment goes to the same
// register, and the second query gives 020. ATE0Z ends with the echo on again because Z restores
// the defaults after E0.
TEST(ModemCommands, Lines) {
    struct Case {
        const char* typed;
        const char* expect;
    } cases[] = {
        {"AT\r", "AT\r\r\nOK\r\n"},
        {"at\r", "at\r\r\nOK\r\n"},
        {"aT\r", "aT\r\r\nOK\r\n"},
        {"ATE0\rAT\r", "ATE0\r\r\nOK\r\n\r\nOK\r\n"},
        {"ATV0\r", "ATV0\r0\r"},
        {"ATV0Q1\rAT\r", "ATV0Q1\rAT\r"},
        {"ATQ1\rATQ0\r", "ATQ1\rATQ0\r\r\nOK\r\n"},
        {"ATFROB\r", "ATFROB\r\r\nERROR\r\n"},
        {"ATV0X\r", "ATV0X\r0\r"},
        {"ATE2\r", "ATE2\r\r\nERROR\r\n"},
        {"AT&FW1&C1&D2S0=0S95=32\r", "AT&FW1&C1&D2S0=0S95=32\r\r\nOK\r\n"},
        {"ATS0=1V1X1&C1&D2\r", "ATS0=1V1X1&C1&D2\r\r\nOK\r\n"},
        {"ATS7=30S7?\r", "ATS7=30S7?\r\r\n030\r\n\r\nOK\r\n"},
        {"ATS12?\r", "ATS12?\r\r\n050\r\n\r\nOK\r\n"},
        {"ATS7?=20?\r", "ATS7?=20?\r\r\n050\r\n\r\n020\r\n\r\nOK\r\n"},
        {"ATS256=1\r", "ATS256=1\r\r\nERROR\r\n"},
        {"ATS7=256\r", "ATS7=256\r\r\nERROR\r\n"},
        {"ATS7=99999999999999999\r", "ATS7=99999999999999999\r\r\nERROR\r\n"},
        {"ATI0\r", "ATI0\r\r\nKorvex built-in modem\r\n\r\nOK\r\n"},
        {"ATI\r", "ATI\r\r\nKorvex built-in modem\r\n\r\nOK\r\n"},
        {"ATI4\r", "ATI4\r\r\nOK\r\n"},
        {"AT H\r", "AT H\r<H>\r\nOK\r\n"},
        {"ATZ\r", "ATZ\r<H>\r\nOK\r\n"},
        {"ATE0Z\rAT\r", "ATE0Z\r<H>\r\nOK\r\nAT\r\r\nOK\r\n"},
        {"ATDT127.0.0.1:23\r", "ATDT127.0.0.1:23\r<DT127.0.0.1:23>"},
        {"atdt Bbs.Example.org\r", "atdt Bbs.Example.org\r<Dt Bbs.Example.org>"},
        {"ATE0DT555\r", "ATE0DT555\r<DT555>"},
        {"ATA\r", "ATA\r<A>"},
        {"ATO\r", "ATO\r<O>"},
        {"ATA1\r", "ATA1\r\r\nERROR\r\n"},
        {"AT\rA/", "AT\r\r\nOK\r\nA/\r\nOK\r\n"},
        {"ATI0\ra/", "ATI0\r\r\nKorvex built-in modem\r\n\r\nOK\r\na/\r\nKorvex built-in modem\r\n\r\nOK\r\n"},
        {"A/", "A/\r\nOK\r\n"},  // the empty last line
        {"ATX9\b1\r", "ATX9\b1\r\r\nOK\r\n"},
        {"garbage\x01\xff" "AT\r", "garbage\x01\xff" "AT\r\r\nOK\r\n"},
        {"AAT\r", "AAT\r\r\nOK\r\n"},
        {"\r\r", "\r\r"},
        {"AT&Z\r", "AT&Z\r\r\nERROR\r\n"},
        {"AT&D4\r", "AT&D4\r\r\nERROR\r\n"},
        {"AT\\N3%C1L2M1\r", "AT\\N3%C1L2M1\r\r\nOK\r\n"},
    };
    for (const auto& c : cases) {
        // Both sides go through printable so that a failure shows the control characters.
        EXPECT_EQ(rig::printable(session(c.typed)), rig::printable(c.expect)) << "typed " << rig::printable(c.typed);
    }
}

TEST(ModemCommands, OverlongLineGivesErrorAndTheNextOneWorks) {
    // The whole line is echoed, but a single ERROR follows, and only at its carriage return; the
    // editor then starts afresh.
    std::string first = "AT" + std::string(1000, 'S') + "\r";
    EXPECT_EQ(rig::printable(session(first + "AT\r")), rig::printable(first + "\r\nERROR\r\nAT\r\r\nOK\r\n"));
    // The limit does not count the AT: a line of kModemLineMax characters after it is still
    // accepted. With the echo on, the output begins with a copy of the typed text, which the
    // substr cuts off.
    std::string typed = "AT" + std::string(serial::kModemLineMax, ' ') + "\r";
    EXPECT_EQ(rig::printable(session(typed).substr(typed.size())), rig::printable("\r\nOK\r\n")) << "exactly the limit";
}

TEST(ModemCommands, Registers) {
    serial::ModemRegisters r;
    // Register 12 counts in steps of 20 ms: 1 gives a guard time of 20 ms, and the default of 50
    // gives 1000 ms.
    session("ATE0V0Q1X2&C0&D1S2=42S12=1S0=3\r", &r);
    EXPECT_FALSE(r.echo);
    EXPECT_FALSE(r.verbose);
    EXPECT_TRUE(r.quiet);
    EXPECT_EQ(r.x, 2);
    EXPECT_EQ(r.dcd_mode, 0);
    EXPECT_EQ(r.dtr_mode, 1);
    EXPECT_EQ(r.escape_char(), 42);
    EXPECT_EQ(r.guard_ms(), 20u);
    EXPECT_EQ(r.s[0], 3);
    // Echo and results are off from the line before, yet the command still runs; the registers
    // carry over through r, so this shows a real return to the defaults.
    session("AT&F\r", &r);
    EXPECT_TRUE(r.echo && r.verbose && !r.quiet);
    EXPECT_EQ(r.x, 4);
    EXPECT_EQ(r.escape_char(), '+');
    EXPECT_EQ(r.guard_ms(), 1000u);
    EXPECT_EQ(r.s[0], 0);
}

// The x level decides which results are told apart. At 0 CONNECT has no speed and its code is 1
// whatever the speed. NO DIALTONE appears at 2 and 4 but turns into NO CARRIER at 3, while BUSY
// appears at 3 and 4 but not at 2. Quiet wins over verbose and leaves nothing.
TEST(ModemCommands, ResultCodes) {
    struct Case {
        bool verbose, quiet;
        int x;
        ModemResult res;
        long speed;
        const char* expect;
    } cases[] = {
        {true, false, 4, ModemResult::Ok, 0, "\r\nOK\r\n"},
        {true, false, 4, ModemResult::Connect, 9600, "\r\nCONNECT 9600\r\n"},
        {true, false, 0, ModemResult::Connect, 9600, "\r\nCONNECT\r\n"},
        {false, false, 4, ModemResult::Connect, 9600, "12\r"},
        {false, false, 4, ModemResult::Connect, 2400, "10\r"},
        {false, false, 4, ModemResult::Connect, 115200, "19\r"},
        {false, false, 4, ModemResult::Connect, 300, "1\r"},
        {false, false, 0, ModemResult::Connect, 9600, "1\r"},
        {true, false, 4, ModemResult::Ring, 0, "\r\nRING\r\n"},
        {false, false, 4, ModemResult::Ring, 0, "2\r"},
        {true, false, 4, ModemResult::NoCarrier, 0, "\r\nNO CARRIER\r\n"},
        {false, false, 4, ModemResult::Error, 0, "4\r"},
        {true, false, 4, ModemResult::NoDialtone, 0, "\r\nNO DIALTONE\r\n"},
        {false, false, 4, ModemResult::NoDialtone, 0, "6\r"},
        {true, false, 3, ModemResult::NoDialtone, 0, "\r\nNO CARRIER\r\n"},
        {true, false, 2, ModemResult::NoDialtone, 0, "\r\nNO DIALTONE\r\n"},
        {true, false, 4, ModemResult::Busy, 0, "\r\nBUSY\r\n"},
        {false, false, 4, ModemResult::Busy, 0, "7\r"},
        {true, false, 2, ModemResult::Busy, 0, "\r\nNO CARRIER\r\n"},
        {true, false, 3, ModemResult::Busy, 0, "\r\nBUSY\r\n"},
        {true, false, 4, ModemResult::NoAnswer, 0, "\r\nNO ANSWER\r\n"},
        {false, false, 4, ModemResult::NoAnswer, 0, "8\r"},
        {true, true, 4, ModemResult::Connect, 9600, ""},
    };
    for (const auto& c : cases) {
        serial::ModemRegisters r;
        r.verbose = c.verbose;
        r.quiet = c.quiet;
        r.x = c.x;
        EXPECT_EQ(rig::printable(serial::modem_result_text(r, c.res, c.speed)), rig::printable(c.expect))
            << "case " << (&c - cases);
    }
}

TEST(ModemCommands, EscapeNeedsGuardTimesAroundThreePluses) {
    // Times in ms of each byte sent; the guard time is 1000 ms.
    struct Case {
        const char* bytes;
        // Times beyond the length of the bytes are zero and are never fed.
        uint64_t times[6];
        // The deadline is the time of the third plus and one guard time: 2200 + 1000 = 3200.
        uint64_t deadline;  // 0: no escape under way
    } cases[] = {
        {"+++", {2000, 2100, 2200}, 3200},
        {"+++", {2000, 2000, 2000}, 3000},  // in one write
        {"+++", {500, 600, 700}, 0},        // too soon after the last data
        {"+++", {2000, 2100, 3200}, 0},     // a guard time between two of them
        {"++++", {2000, 2100, 2200, 2300}, 0},
        {"+++x", {2000, 2100, 2200, 2300}, 0},
        {"x+++", {100, 1200, 1300, 1400}, 2400},
        {"+ +++", {2000, 2100, 3200, 3300, 3400}, 4400},  // a guard, then a fresh start
    };
    for (const auto& c : cases) {
        serial::ModemRegisters r;
        serial::ModemEscape e;
        // The reset counts as the last data at time 0, so a first plus at 500 comes within the
        // guard time and cannot begin an escape. In the case of x at 100, the plus at 1200 comes
        // 1100 ms later and can.
        e.reset(0);
        std::string b = c.bytes;
        for (size_t i = 0; i < b.size(); ++i) e.feed(static_cast<uint8_t>(b[i]), c.times[i], r);
        EXPECT_EQ(e.deadline(r), c.deadline) << "case " << (&c - cases);
        if (c.deadline) {
            // The escape takes effect at the deadline itself, not one millisecond earlier; up to
            // then another byte still cancels it.
            EXPECT_FALSE(e.due(c.deadline - 1, r));
            EXPECT_TRUE(e.due(c.deadline, r));
        }
    }
    serial::ModemRegisters off;
    off.s[2] = 200;  // an escape character above 127 turns the escape off
    serial::ModemEscape e;
    e.reset(0);
    // The bytes fed are the escape character itself, at times that would give a deadline of 3200
    // with the default one, so only its value can keep the escape off.
    for (uint64_t t : {2000, 2100, 2200}) e.feed(200, t, off);
    EXPECT_EQ(e.deadline(off), 0u);
}

// A leading T or P is removed, and commas count as pauses. What is left is a number or an address.
// A number loses its punctuation and the W but keeps the star: 9W,,(555) 1234 becomes 95551234
// with 2 pauses. An address keeps its dots, colons and brackets. An empty string counts as a
// number with no target.
TEST(ModemCommands, DialStrings) {
    struct Case {
        const char* dial;
        const char* target;
        int pauses;
        // A trailing @ sets quiet and is not part of the target.
        bool number, quiet;
    } cases[] = {
        {"T127.0.0.1:2323", "127.0.0.1:2323", 0, false, false},
        {"Tbbs.example.org:23", "bbs.example.org:23", 0, false, false},
        {"P bbs.example.org ;", "bbs.example.org", 0, false, false},
        {"bbs.example.org", "bbs.example.org", 0, false, false},
        {"T555-1234", "5551234", 0, true, false},
        {"T9W,,(555) 1234", "95551234", 2, true, false},
        {"T*70,555@", "*70555", 1, true, true},
        {"T[::1]:23", "[::1]:23", 0, false, false},
        {"T", "", 0, true, false},
        {"", "", 0, true, false},
        {"Thome", "home", 0, false, false},
        {"T,127.0.0.1:2323", "127.0.0.1:2323", 1, false, false},
        {"T, ,bbs.example.org", "bbs.example.org", 2, false, false},
    };
    for (const auto& c : cases) {
        auto d = serial::modem_parse_dial(c.dial);
        EXPECT_EQ(d.target, c.target) << c.dial;
        EXPECT_EQ(d.pauses, c.pauses) << c.dial;
        EXPECT_EQ(d.is_number, c.number) << c.dial;
        EXPECT_EQ(d.quiet_answer, c.quiet) << c.dial;
    }
}

TEST(ModemNumbers, MapLines) {
    auto map = serial::modem_numbers_parse(
        "# my systems\n"
        "555-1234 = bbs.example.org:23\r\n"
        "  5550000=127.0.0.1:7000 raw\n"
        "Home = localhost:2323\n"
        "777 = x:1 cooked\n"   // an unknown word: the line is skipped
        "= nohost:1\n"
        "888 =\n"
        "no equals sign\n");
    // Three of the eight lines give an entry. The comment, the unknown word, the empty name, the
    // empty address and the line without an equals sign are each skipped without spoiling the
    // others.
    ASSERT_EQ(map.size(), 3u);
    struct Case {
        // Numbers match by their digits, so brackets, dots, spaces and dashes do not matter on
        // either side. Names match without regard to case or a trailing space. An empty string
        // finds nothing.
        const char* dialled;
        const char* host_port;  // nullptr: not in the map
        bool raw;
    } cases[] = {
        {"5551234", "bbs.example.org:23", false}, {"(555) 1234", "bbs.example.org:23", false},
        {"555.1234", "bbs.example.org:23", false}, {"5550000", "127.0.0.1:7000", true},
        {"HOME", "localhost:2323", false},       {"home ", "localhost:2323", false},
        {"777", nullptr, false},                 {"", nullptr, false},
        {"5551235", nullptr, false},
    };
    for (const auto& c : cases) {
        auto hit = serial::modem_number_find(map, c.dialled);
        if (!c.host_port) {
            EXPECT_FALSE(hit) << c.dialled;
            continue;
        }
        // This has to be an ASSERT: the lines below read through hit, which an EXPECT would let
        // them do after a miss.
        ASSERT_TRUE(hit) << c.dialled;
        EXPECT_EQ(hit->host_port, c.host_port);
        EXPECT_EQ(hit->raw, c.raw);
    }
}

}  // namespace
