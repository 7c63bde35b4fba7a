// The line-settings text shown on row 0 and in the phone list.
#pragma once

#include <cstddef>

#include "settings/emulation.h"

// Terminal name of an emulation: "ANSI", "TTY", "VT100", "VT52", "VT102",
// "FAX"; "" for a number that is none of them.
const char* terminal_name(Emulation emulation);
// The terminal type a telnet host is told for an emulation: a name hosts
// have a terminal description for ("ANSI", "VT100", "VT52", "VT102"; TTY
// and FAX are "DUMB").
const char* telnet_terminal_type(Emulation emulation);

// "%8s %6ld-%d-%c-%d": terminal name, baud rate, data bits, parity, stop bits.
// buf holds at least 24 bytes.
void line_settings_text(char* buf, size_t size, int baud_code, int data_bits, int stop_bits,
                        char parity, Emulation emulation);
