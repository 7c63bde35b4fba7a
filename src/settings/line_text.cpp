#include "settings/line_text.h"

#include <cstdio>

const char* terminal_name(Emulation emulation) {
    static const char* const kNames[] = {"ANSI", "TTY", "VT100", "VT52", "VT102", "FAX", "Xterm"};
    const int n = stored_emulation(emulation);
    return emulation_known(n) ? kNames[n] : "";
}

const char* telnet_terminal_type(Emulation emulation) {
    if (emulation == Emulation::Xterm) return "xterm-256color";
    return emulation == Emulation::Ansi || is_vt(emulation) ? terminal_name(emulation) : "DUMB";
}

void line_settings_text(char* buf, size_t size, int baud_code, int data_bits, int stop_bits,
                        char parity, Emulation emulation) {
    std::snprintf(buf, size, "%8s %6ld-%d-%c-%d", terminal_name(emulation),
                  static_cast<long>(baud_code) * 100, data_bits, parity, stop_bits);
}
