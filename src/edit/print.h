// Printing: a file byte for byte to the printer port chosen in Hardware
// Setup, the printer echo of the terminal text ("Toggle Printer"), and the
// " Print Error " box that every printer output goes through.
//
// The printer ports are the destinations of platform/printer.h (a file or a
// command); a destination that cannot be opened or written reports the I/O
// error bit, and the box then says "Printer Not Ready".
#pragma once

#include <cstdint>

// What a printer output came to (the printer echo keeps it as a flag).
enum PrnResult : int { kPrnGaveUp = 0, kPrnReady = 1 };

// Prints c on the live printer port. When the printer reports an error the
// " Print Error " box asks to retry (Ok) or give up (Cancel, Esc).
// kPrnReady when c was printed, kPrnGaveUp when the user gave up (c is not
// printed).
PrnResult prn_char(uint8_t c);

// The printer check alone, with the same box: kPrnReady when the printer can
// take a character, kPrnGaveUp when the user gave up.
PrnResult prn_ready();

// The menu command "Print File...".
void prn_print_file();

// "Toggle Printer": printer echo off, or (after a printer check) on.
void prn_toggle();
// Printer echo state (prn_echo of term/printer_echo.h, which prints each
// character the line buffer stores after the check the program installs:
// prn_ready's box).
bool prn_echo_on();

// The " Print Error " box texts.
inline constexpr const char* kPrnNotReady = "Printer Not Ready";
inline constexpr const char* kPrnOutOfPaper = "Printer Out of Paper";
