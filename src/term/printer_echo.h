// Printer echo: while "Toggle Printer" is on, every character stored in the
// line buffer (and CR LF at each new line) goes to the live printer port.
#pragma once

#include <cstdint>

// Set and cleared by the Toggle Printer command.
bool prn_echo_enabled();
void prn_set_echo(bool on);

// The printer check that may show the error box and let the user give up:
// returns 1 when c may be printed, 0 when it is to be dropped. The program
// installs the printing module's (its Print Error box); the default prints
// when the status shows no error.
using PrnEchoCheck = int (*)(uint8_t c);
void prn_set_echo_check(PrnEchoCheck check);

struct PrinterEcho {
    bool on = false;
    PrnEchoCheck check = nullptr;  // null: the status check
};

// Prints c on the live printer port when echo is on and the check allows it.
void prn_echo_char(uint8_t c);
