/*
 * Turns emulation numbers and line settings into the text shown to the user, and picks the
 * terminal name a telnet host is told.
 */
#include "settings/line_text.h"

#include <cstdio>

const char* terminal_name(int emulation) {
    static const char* const kNames[] = {"ANSI", "TTY", "VT100", "VT52", "VT102", "FAX"};
    return emulation >= 0 && emulation <= 5 ? kNames[emulation] : "";
}

const char* telnet_terminal_type(int emulation) {
    return emulation == 0 || (emulation >= 2 && emulation <= 4) ? terminal_name(emulation) : "DUMB";
}

void line_settings_text(char* buf, size_t size, int baud_code, int data_bits, int stop_bits,
                        char parity, int emulation) {
    // The baud code is the rate divided by 100, so 192 prints as 19200.
    std::snprintf(buf, size, "%8s %6ld-%d-%c-%d", terminal_name(emulation),
                  static_cast<long>(baud_code) * 100, data_bits, parity, stop_bits);
}
