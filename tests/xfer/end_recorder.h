// A status display for engine tests that records how the engine told its
// end: the last XferEnd, how many times, and the " Done " box's lines.
#pragma once

#include <string>
#include <vector>

#include "xfer/xfer_env.h"

template <class Base>
struct RecordsEnd : Base {
    XferEnd end;  // what the engine told of its end
    int ends = 0;
    void show_end(const XferEnd& e) override {
        end = e;
        ++ends;
    }
    // The " Done " box's lines for a failed end.
    std::vector<std::string> end_lines() const { return xfer_end_lines(false, end); }
};
