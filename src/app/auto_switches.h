// The command-line switches of unattended runs: a script at start, leaving
// with its status, the headless run, transfers from the shell, the mirror
// socket and the session log.
#pragma once

#include <string>
#include <vector>

struct AutoSwitches {
    std::string script;              // --script FILE
    bool exit = false;               // --exit: leave when the script ends, with its status
    bool headless = false;           // --headless (also set by --send and --receive)
    std::string send_protocol;       // --send PROTOCOL FILE...
    std::vector<std::string> send_files;
    std::string receive_protocol;    // --receive PROTOCOL [DIR or FILE]
    std::string receive_into;
    std::string mirror;              // --mirror PATH
    std::string log;                 // --log FILE
    bool log_sent = false;           // --log-sent
    bool transfer() const { return !send_protocol.empty() || !receive_protocol.empty(); }
};

// Takes argv[*i] (and the values after it) when it is one of these
// switches: true, with *i on the last argument taken; a missing value sets
// *error. False for any other argument.
bool parse_auto_switch(int argc, const char* const* argv, int* i, AutoSwitches* a, std::string* error);

// Switches that do not go together, or one that needs another: the
// one-line reason ("" when they are fine). Looks at no file.
std::string auto_switch_conflict(const AutoSwitches& a);

// The usage lines of these switches, for --help.
extern const char* const kAutoUsage;
