// The command line.
#pragma once

#include <array>
#include <string>

struct Switches {
    bool start_host = false;  // "/m"
    bool start_chat = false;  // "/t"
    bool show_about = true;   // "/s" clears it
    std::array<std::string, 4> com_spec;  // --com1=SPEC .. --com4=SPEC ("" = not given)
    std::string charset;      // --charset=WORD: every port's host character set ("" = not given)
    bool help = false;        // --help
    bool version = false;     // --version
};

// "/m" sets start_host unless start_chat is set, "/t" the reverse; "/s"
// clears show_about. The slash switches compare case-sensitively; anything
// unknown is ignored.
Switches parse_switches(int argc, const char* const* argv);
