// The built-in Hayes-style modem: the port spec "modem" (dial out only)
// or "modem:listen=[ADDR:]PORT" (also takes incoming calls, on loopback
// unless an address is given). It takes AT commands, dials "host:port" or
// a number of the map in kxmodem.cfg (modem_numbers.h), speaks telnet on
// the connection unless the map says raw, raises carrier while connected
// and hangs up when DTR drops (&D2).
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "serial/device.h"

namespace serial {

// number_dir says, at each dial, where kxmodem.cfg is looked for.
std::unique_ptr<Device> make_modem_device(const std::string& spec, std::function<std::string()> number_dir);

}  // namespace serial
