// Which device each COM and LPT port is.
#pragma once

#include <string>

#include "app/switches.h"
#include "serial/port_list.h"

// COM1..COM4 from --comN=SPEC, else kxports.cfg in the help directory, else
// /dev/ttyS0..3; LPT1..LPT3 from kxports.cfg, else lptN.prn in the help
// directory. Each COM port's host character set from --charset=, else
// korvex.conf (conf_load first), else kxports.cfg, else auto; each COM
// port's modem mark from korvex.conf.
void configure_ports(const Switches& sw, const std::string& help_dir);

// Opens the port with the live line settings; com_open's result.
int open_live_port();

// What --list prints: the serial devices (path, driver, by-id names, the
// process holding one), the built-in modem, and what each COM port is.
std::string port_list_text(const serial::DeviceRoots& roots = {});

// Sends the modem initialisation string and CR in one write, at once.
// Nothing when the string is empty, and nothing on a line with no modem on
// it (com_port_has_modem: a shell on a pty or a console cable would take
// the string for typed input).
void send_init_string();
