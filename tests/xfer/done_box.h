// The " Done " box as the screen shows it, for the front-end tests.
#pragma once

#include <string>

#include "rig/rig.h"

// The rows from the box's title to its Ok button, one line each; empty
// when no box is up.
inline std::string done_box_text() {
    const int top = rig::find_row(" Done ");
    if (top < 0) return {};
    std::string text;
    for (int r = top; r < top + 8 && r < 25; ++r) {
        text += rig::row_text(r) + "\n";
        if (rig::row_text(r).find("Ok") != std::string::npos) break;
    }
    return text;
}
