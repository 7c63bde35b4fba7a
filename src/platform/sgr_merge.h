// Fewer bytes for a change of style: neighbouring SGR sequences
// ("\033[0m\033[1m\033[91m\033[44m") become one ("\033[0;1;91;44m").
#pragma once

#include <cstddef>
#include <string>

namespace platform {

// Merges the SGR sequences that follow each other in out[from..] into one
// each run (a sequence alone stays as it is); anything else (a charset designation such as "\033(B") stays
// as it is, in its place. An empty parameter list merged is written as 0.
void merge_sgr_tail(std::string& out, size_t from);

}  // namespace platform
