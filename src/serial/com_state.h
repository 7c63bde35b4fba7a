// The driver's state: the port table and the open line with its reader.
#pragma once

#include <array>
#include <memory>
#include <cstdint>
#include <string>
#include <vector>

#include "serial/com.h"
#include "serial/device.h"
#include "serial/line.h"
#include "serial/read_turn.h"

namespace serial {

struct PortSlot {
    std::string spec;                     // as set; "" = default
    std::string device_spec;              // what dev was made from
    std::unique_ptr<serial::Device> dev;  // kept across close and open
};

struct ComState {
    serial::Line line;
    bool port_open = false;
    int port_index = 0;
    int irq = 0;
    bool auto_irq_used = false;
    bool carrier_seen = false;  // carrier was on since the open
    bool lost = false;          // the line went away; cleared by an open
    std::string open_error;  // why the last com_open failed
    uint64_t hold_ms = 1;    // the open line's hold bound (hold_bound_ms)
    std::array<PortSlot, 4> slots;
    std::vector<LineTap*> taps;  // com_add_tap
    ReadTurn turn;  // the reader thread; after slots, so it stops first

    ComState() = default;
    ComState(const ComState&) = delete;
    ComState& operator=(const ComState&) = delete;
    ~ComState() { close(); }
    // Stops the reader and closes the device; nothing when no port is open.
    void close();
};

}  // namespace serial
