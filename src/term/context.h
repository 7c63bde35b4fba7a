// The terminal layer's part of the program context: the terminal screen on
// the context's cell screen, the ANSI and VT interpreters drawing on it, the
// line buffer, capture and printer echo.
#pragma once

#include <cstdint>

#include "serial/context.h"
#include "term/ansi.h"
#include "term/capture.h"
#include "term/host_charset.h"
#include "term/linebuf.h"
#include "term/printer_echo.h"
#include "term/line_times.h"
#include "term/rx_record.h"
#include "term/term_io.h"
#include "term/term_screen.h"
#include "term/vt.h"

namespace term {

class Context : public serial::Context {
public:
    TermScreen term_screen{screen};
    TermIo io = make_program_io();
    RxBlock rx;
    RxRecord rx_record;  // the received bytes for the hex view
    LineTimes line_times;  // when each line buffer line arrived
    AnsiInterp ansi{term_screen, io};
    VtInterp vt{term_screen, io};
    LineBuffer linebuf;
    Capture capture;
    PrinterEcho printer_echo;
    uint8_t last_rx = 0;  // the last byte the receive pass took
    uint64_t last_rx_ms = 0;  // when the pass took it
    Utf8Decoder decoder;  // the receive pass's, for a UTF-8 host
    bool chat_mode = false;  // chat mode is on (chat_flag.h)
    void (*chat_end)() = nullptr;  // chat mode's own end (chat_flag.h)
};

inline Context& context() { return static_cast<Context&>(platform::context()); }

}  // namespace term
