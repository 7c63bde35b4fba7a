// Bytes made readable for test messages: CR and LF as \r and \n, ESC as
// "ESC", other controls and bytes above 0x7e as \xNN (decimal).
#pragma once

#include <string>

namespace rig {

inline std::string printable(const std::string& bytes) {
    std::string out;
    for (unsigned char c : bytes) {
        if (c == '\r') out += "\\r";
        else if (c == '\n') out += "\\n";
        else if (c == 0x1b) out += "ESC";
        else if (c < 0x20 || c > 0x7e) out += "\\x" + std::to_string(c);
        else out += static_cast<char>(c);
    }
    return out;
}

}  // namespace rig
