// The built-in modem's command side, with no I/O: the S-registers and
// E/V/Q/X/&C/&D settings, the AT line editor (echo, backspace, A/), the
// command interpreter, the result codes and the +++ escape detector. The
// device (modem_device.cpp) feeds it the terminal's bytes and carries out
// what a line asks for (dial, answer, hang up, back on line).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace serial {

enum class ModemResult : uint8_t { Ok, Connect, Ring, NoCarrier, Error, NoDialtone, Busy, NoAnswer };

struct ModemRegisters {
    std::array<uint8_t, 256> s{};
    bool echo = true;     // E1
    bool verbose = true;  // V1
    bool quiet = false;   // Q0
    int x = 4;            // X4: every result code, CONNECT with speed
    int dcd_mode = 1;     // &C1: DCD follows the connection; &C0 always on
    int dtr_mode = 2;     // &D2: DTR off hangs up
    ModemRegisters() { factory(); }
    // &F and Z: the factory settings.
    void factory();
    uint8_t escape_char() const { return s[2]; }
    uint8_t cr() const { return s[3]; }
    // The guard time of the escape sequence (S12 is in fiftieths).
    uint64_t guard_ms() const { return static_cast<uint64_t>(s[12]) * 20; }
};

// What the modem sends for a result: "\r\nCONNECT 9600\r\n" verbal,
// "12\r" numeric, "" with Q1. X0 gives CONNECT without speed and turns
// BUSY and NO DIALTONE into NO CARRIER; X1 adds the speed, X2 NO DIALTONE,
// X3 BUSY, X4 both.
std::string modem_result_text(const ModemRegisters& r, ModemResult res, long speed = 0);

// What a command line asks of the device beyond the registers.
enum class ModemAction : uint8_t { None, Dial, Answer, Online };

struct ModemLineOutcome {
    std::string text;  // information texts and register values, in order
    bool hangup = false;  // H or Z: go on hook first
    ModemAction action = ModemAction::None;
    std::string dial;  // D: the dial string as typed
    // For ModemAction::None: the final result (Ok or Error).
    ModemResult result = ModemResult::Ok;
};

// Runs one command line (what followed "AT", as typed) against the
// registers.
ModemLineOutcome modem_execute(ModemRegisters& r, std::string_view line);

// The longest command line kept; a longer one gives ERROR when it ends.
inline constexpr size_t kModemLineMax = 255;

// The command-mode line editor: every byte is echoed (E1); "AT" (either
// case) starts a line, S3 ends it, S5 takes back a character, "A/" repeats
// the last line at once.
class ModemLineEditor {
public:
    enum class Step : uint8_t { None, Line, Repeat, TooLong };
    // One byte from the terminal; echo bytes are appended to *echo. On Line
    // or Repeat, line() is the command line (without "AT").
    Step feed(uint8_t b, const ModemRegisters& r, std::string* echo);
    const std::string& line() const { return last_; }
    void clear();

private:
    enum class State : uint8_t { Idle, SawA, InLine };
    State state_ = State::Idle;
    std::string buf_;
    std::string last_;
    bool overflow_ = false;
};

// The escape sequence while on line: a guard time without data, three
// escape characters each less than a guard time after the one before, a
// guard time without data. Times are milliseconds.
class ModemEscape {
public:
    void reset(uint64_t now);
    void feed(uint8_t b, uint64_t now, const ModemRegisters& r);
    // When the sequence completes if nothing else is sent: 0 when none is
    // under way.
    uint64_t deadline(const ModemRegisters& r) const;
    bool due(uint64_t now, const ModemRegisters& r) const;

private:
    int count_ = 0;
    uint64_t last_ = 0;
};

// A dial string read: the modifiers T, P, W and ',' stripped where they
// can only be modifiers, what is left (a host:port, a name or a number),
// the number of ',' pauses and whether '@' asked for a quiet answer.
struct ModemDialString {
    std::string target;
    int pauses = 0;
    bool quiet_answer = false;
    bool is_number = false;  // digits (and * #) only once modifiers are gone
};
ModemDialString modem_parse_dial(std::string_view s);

}  // namespace serial
