// The terminal's capability strings from terminfo, for the terminal writer.
#pragma once

#include <string>
#include <string_view>

#include "platform/term_writer.h"

namespace platform {

// Reads the current terminal's capabilities (after newterm or setupterm).
// setaf and setab are expanded for `colors` colours (0, 8 or 16).
TermCaps read_term_caps(int colors);

// A capability string without its padding ("$<5>", "$<2*/>"): padding is
// for terminals that need time, and the bytes would show as text.
std::string strip_padding(std::string_view s);

// The terminal's ncv: the attributes (Pen flags) that cannot go with colours.
uint8_t pen_flags_without_color();

}  // namespace platform
