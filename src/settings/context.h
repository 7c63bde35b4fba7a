// The settings layer's part of the program context: the setup record as
// read from and written to the file, the live copy, the directories, and
// korvex.conf.
#pragma once

#include "platform/context.h"
#include "settings/conf.h"
#include "settings/dirs.h"
#include "settings/setup.h"

namespace settings {

class Context : public platform::Context {
public:
    setup_block record{};
    setup_block live{};
    bool main_screen_up = false;  // save failures are reported from then on
    bool setup_repaired = false;  // the last load put values back in range
    SetupUiHooks hooks;
    // The Xon/Xoff and RTS/CTS boxes of Terminal Options (the switches);
    // live.xon_xoff and live.rts_cts are the flow control the port is given.
    uint8_t xon_xoff_box = 0;
    uint8_t rts_cts_box = 0;
    // The Backspace key sends DEL (127): Terminal Options' switch, saved in
    // korvex.conf (backspace_sends_del).
    bool backspace_del = false;
    Dirs dirs;
    Conf conf;                // korvex.conf as read at start, with the changes since
    std::string conf_unread;  // why korvex.conf was not read; "" read or missing
};

inline Context& context() { return static_cast<Context&>(platform::context()); }

}  // namespace settings
