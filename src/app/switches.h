// The command line.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "app/auto_switches.h"
#include "settings/emulation.h"

// A baud rate and character format given on the command line: the live line
// settings for this run (written to the setup file only when the user saves).
struct LineArg {
    int baud_code = 96;  // baud / 100, as the setup block keeps it
    int data_bits = 8;
    char parity = 'N';
    int stop_bits = 1;
};
// "BAUD" or "BAUD,DPS": BAUD one of the Line Settings rates (300 .. 115200),
// D 7 or 8, P N, E or O (either case), S 1 or 2; 8 data bits take no parity.
std::optional<LineArg> parse_line_arg(std::string_view text);

struct Switches {
    bool start_host = false;  // "/m"
    bool start_chat = false;  // "/t"
    bool show_about = true;   // "/s" clears it
    std::array<std::string, 4> com_spec;  // --com1=SPEC .. --com4=SPEC ("" = not given)
    std::string charset;      // --charset=WORD: every port's host character set ("" = not given)
    std::optional<Emulation> emulation;  // --emulation=NAME: the emulation for this run
    // --comN=SPEC@LINE: the line settings when COMn is the live port.
    std::array<std::optional<LineArg>, 4> com_line;
    std::optional<LineArg> line;  // --line LINE (or --line=LINE): for the live port
    bool help = false;        // --help, -h
    bool version = false;     // --version
    AutoSwitches automation;  // --script, --exit, --headless, --send, --receive, --mirror, --log
    std::string error;        // the first argument not understood ("" = none)
};

// "/m" sets start_host unless start_chat is set, "/t" the reverse; "/s"
// clears show_about. The slash switches compare case-sensitively, and a word
// that is none of them is ignored. An argument starting with "-" that is no
// option, or an option with a value that does not parse, sets error.
Switches parse_switches(int argc, const char* const* argv);

// The usage text --help prints (the first line is the usage line).
extern const char* const kUsage;
