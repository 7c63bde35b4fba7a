// The character set of the host on a port (COMn.charset in korvex.conf and
// kxports.cfg, --charset on the command line): Auto follows the emulation
// (the terminal layer decides), the others are fixed.
#pragma once

#include <cstdint>
#include <string_view>

#include "settings/choice.h"

enum class HostCharset : uint8_t { Auto, Cp437, Utf8, Latin1 };

// Its words (any case); the first of each set is the one written.
inline constexpr ChoiceWord kHostCharsetWords[] = {
    {"auto", static_cast<int>(HostCharset::Auto)},
    {"cp437", static_cast<int>(HostCharset::Cp437)},
    {"utf-8", static_cast<int>(HostCharset::Utf8)},
    {"utf8", static_cast<int>(HostCharset::Utf8)},
    {"latin-1", static_cast<int>(HostCharset::Latin1)},
    {"latin1", static_cast<int>(HostCharset::Latin1)},
    {"iso-8859-1", static_cast<int>(HostCharset::Latin1)},
};

// "auto", "cp437", "utf-8"/"utf8", "latin-1"/"latin1"/"iso-8859-1" (any
// case); false for anything else.
inline bool host_charset_parse(std::string_view word, HostCharset* out) {
    int v = 0;
    if (!choice_parse(kHostCharsetWords, word, &v)) return false;
    *out = static_cast<HostCharset>(v);
    return true;
}
