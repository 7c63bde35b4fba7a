// The xterm-256color terminfo entry as the tests read it: its capability
// names from infocmp, their strings and their expansion with parameters
// through the curses library (kept out of the tests' own files, whose names
// the curses macros would rewrite).
#pragma once

#include <string>
#include <vector>

namespace termtest {

struct TerminfoCap {
    std::string name;
    std::string value;  // as the entry holds it: escapes undone, padding kept
};

// The string capabilities of `term`, in infocmp's order; empty when the
// entry or infocmp is missing.
std::vector<TerminfoCap> terminfo_strings(const std::string& term);
// cap expanded with parameters p[0..8], padding ("$<...>") removed.
std::string terminfo_expand(const std::string& cap, const int p[9]);

}  // namespace termtest
