/*
 * Puts one format both into the live settings and into the open call, so code that later reopens
 * port 1 from the settings gets the same line.
 */
#include "rig/memory_port.h"

#include "settings/setup.h"
#include "platform/idle.h"
#include "rig/rig.h"
#include "serial/com.h"
#include "serial/port_map.h"
#include "ui/attrs.h"

namespace rig {

bool open_memory_port(const PortFormat& f) {
    reset();
    com_close();
    com_set_port_spec(1, "memory");
    memory_far().reset();
    // Must follow reset(), which clears the idle hook.
    memory_far().install_idle_hook();
    setup_block& l = live();
    l.com_port = 1;
    l.parity = static_cast<uint8_t>(f.parity);
    l.data_bits = static_cast<int16_t>(f.data_bits);
    l.stop_bits = static_cast<int16_t>(f.stop_bits);
    l.baud_code = static_cast<int16_t>(f.baud_code);
    l.xon_xoff = static_cast<int16_t>(f.xon_xoff);
    l.rts_cts = 0;
    l.tx_timeout = static_cast<int16_t>(f.tx_timeout);
    l.irq = 0;
    dlg_attrs_update();
    // Stop bits go before data bits here, the reverse of PortFormat; both are ints, so a swap
    // would compile.
    return com_open(1, f.parity, f.stop_bits, f.data_bits, f.baud_code, 0, f.xon_xoff, f.tx_timeout, 0) == 0;
}

void close_memory_port() {
    memory_far().on_byte(nullptr);
    com_close();
    platform::set_idle_hook(nullptr);
}

serial::MemoryFar& memory_far() { return serial::memory_far(1); }

}  // namespace rig
