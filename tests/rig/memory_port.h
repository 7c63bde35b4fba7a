// The program's serial port 1 on the in-memory line, opened with a chosen
// format as the user's settings: for tests of the transfer entry points,
// which reopen the port and must leave it as they found it.
#pragma once

#include "serial/memory_line.h"

namespace rig {

struct PortFormat {
    char parity = 'N';
    int data_bits = 8;
    int stop_bits = 1;
    int baud_code = 96;
    int xon_xoff = 1;
    int tx_timeout = 3;
};

// Resets the rig, makes port 1 the in-memory line with the far end's idle
// hook installed, stores the format in the live setup and opens the port
// with it; false when the port does not open.
bool open_memory_port(const PortFormat& f);
// Closes the port and removes the far end's hooks.
void close_memory_port();
serial::MemoryFar& memory_far();

}  // namespace rig
