// The terminal layer's part of the program context: the line buffer,
// capture and printer echo.
#pragma once

#include <cstdint>

#include "serial/context.h"
#include "term/capture.h"
#include "term/linebuf.h"
#include "term/printer_echo.h"

namespace term {

class Context : public serial::Context {
public:
    LineBuffer linebuf;
    Capture capture;
    PrinterEcho printer_echo;
    uint8_t last_rx = 0;  // the last byte the receive pass took
};

inline Context& context() { return static_cast<Context&>(platform::context()); }

}  // namespace term
