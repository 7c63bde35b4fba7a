// exec:COMMAND: a local program as the line. The command runs under
// /bin/sh -c on a new pseudo-terminal whose master is the line: TERM is the
// terminal type of the live emulation (vt102, vt100, vt52, ansi, dumb for
// TTY), the window is the terminal window's 80 columns by 24 rows, and it
// starts in the directory the program was started in. The child
// is started at open and kept across a close and a change of line settings;
// dropping DTR hangs it up (SIGHUP, then it is reaped), and when it ends its
// exit is the host hanging up, as a pty's far end closing is. Open again
// (Alt-R) starts it anew.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "serial/device.h"

namespace serial {

// dir gives the directory the child starts in (where the user started the
// program), read at each start.
std::unique_ptr<Device> make_exec_device(const std::string& command,
                                         std::function<std::string()> dir);

// The TERM a child on the line is given for a terminal type as a telnet
// host is told it ("VT102" gives "vt102", "DUMB" gives "dumb").
std::string exec_term_name(const std::string& terminal_type);

}  // namespace serial
