// The serial layer's part of the program context: the driver and the far
// ends of the in-memory lines.
#pragma once

#include <array>
#include <functional>
#include <mutex>
#include <string>

#include "serial/com_state.h"
#include "serial/memory_line.h"
#include "serial/port_map.h"
#include "settings/context.h"

namespace serial {

class Context : public settings::Context {
public:
    // Declared before the driver so that they outlive its devices.
    std::array<MemoryFar, 4> memory_fars;
    ComState com;
    // The terminal type a telnet host is told; the line's thread reads it.
    std::mutex terminal_type_mu;
    std::string terminal_type = "ANSI";
    // Each port's host character set (COM1..COM4).
    std::array<HostCharset, 4> charsets{};
    // The ports the user marked as having a modem (COM1..COM4).
    std::array<bool, 4> modem_marked{};
    // What opening each port does to DTR and RTS (COM1..COM4).
    std::array<OpenLines, 4> open_lines{};
    // Whether the default device of a COM port is there (a test puts its
    // own answer here); unset: serial_device_present().
    std::function<bool(const std::string& path)> device_present;
};

inline Context& context() { return static_cast<Context&>(platform::context()); }

}  // namespace serial
