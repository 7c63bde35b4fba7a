// Which device each of COM1..COM4 is. A spec string names it:
//   /dev/ttyS0, /dev/ttyUSB0, /dev/pts/3  a serial device or pty by path
//   tcp:HOST:PORT                          a raw TCP connection
//   telnet:HOST:PORT                       a telnet connection (8-bit clean)
//   exec:COMMAND                           a local program on a pty (exec_device.h)
//   memory                                 the in-memory test line (memory_line.h)
//   modem, modem:listen=[ADDR:]PORT        the built-in modem (modem_device.h)
// A spec without a slash that is none of these words opens nothing; its
// open error names the word.
// The specs come from --com1=SPEC .. --com4=SPEC, else from the lines
// COM1=... of kxports.cfg in the help directory, else /dev/ttyS0..3 where
// that device is there, and the built-in modem where it is not.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "serial/device.h"
#include "settings/charset.h"

// Sets the spec of COMn (port 1..4); "" gives the default. A changed spec
// takes effect at the next com_open (a connection of the old one is dropped
// then, or at once when the port is closed).
void com_set_port_spec(int port, const std::string& spec);
std::string com_port_spec(int port);
// The terminal type a telnet connection reports ("ANSI", "VT100", ...).
void com_set_terminal_type(const std::string& name);

// The host character set of a port (HostCharset, host_charset_parse:
// settings/charset.h). Port 1..4; any other port reads as Auto and is not set.
void com_set_port_charset(int port, HostCharset cs);
HostCharset com_port_charset(int port);

namespace serial {

// One KEY=VALUE line of kxports.cfg: COMn and LPTn lines (keys in upper
// case), and any other key as written. Lines whose first non-blank
// character is '#' are comments; blanks around key and value are dropped.
struct CfgEntry {
    std::string key;
    std::string value;
    int line = 0;
};
std::vector<CfgEntry> ports_cfg_parse(std::string_view text);
// Reads the file (name matched without regard to case); empty if missing
// or not a regular file. A few lines are all it needs; past
// kPortsCfgMaxBytes nothing is read.
inline constexpr size_t kPortsCfgMaxBytes = 256 * 1024;
std::vector<CfgEntry> ports_cfg_load(const std::string& dir);

// Applies the command-line specs, then the file's COMn lines, then the
// defaults, and the file's COMn.charset lines (unknown words leave Auto);
// returns every entry of the file (the LPTn lines are the caller's).
std::vector<CfgEntry> com_configure_ports(const std::array<std::string, 4>& cmdline,
                                          const std::string& help_dir);

// /dev/ttySn-1, or "modem" when that device is missing or the kernel
// found no UART behind it.
std::string default_port_spec(int port);
bool serial_device_present(const std::string& path);
std::string terminal_type();

// A fresh device for a spec (port is used by "memory").
std::unique_ptr<Device> make_device(const std::string& spec, int port);

}  // namespace serial
