// COM1 on the in-memory line, on the virtual clock.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/clock.h"
#include "platform/idle.h"
#include "rig/rig.h"
#include "serial/com.h"
#include "serial/com_internal.h"
#include "serial/memory_line.h"
#include "serial/port_map.h"

// Designated initializers must follow the order of these fields; a field left out keeps the
// default given here.
struct LineOptions {
    int rts_cts = 0;
    int xon_xoff = 1;
    int tx_timeout = 3;
};

class MemoryLineTest : public ::testing::Test {
protected:
    void SetUp() override {
        rig::reset();
        // The port is closed before its line is chosen and the far end reset, so nothing from an
        // earlier test reaches this one.
        com_close();
        com_set_port_spec(1, "memory");
        far().reset();
        far().install_idle_hook();
        com_xoff_clear();
    }
    void TearDown() override {
        com_close();
        // The hook is global and would otherwise stay installed after the test.
        platform::set_idle_hook(nullptr);
    }
    serial::MemoryFar& far() { return serial::memory_far(1); }
    int open(LineOptions o = {}) {
        return com_open(1, 'N', 1, 8, 96, o.rts_cts, o.xon_xoff, o.tx_timeout, 0);
    }
    void send_n(int n, char c = 'a') { far().send(std::string(static_cast<size_t>(n), c)); }
    // Takes bytes with com_getc until `left` wait.
    void drain_to(int left) {
        while (com_rx_count() > left) com_getc();
    }
};
