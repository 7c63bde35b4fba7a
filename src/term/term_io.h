// What the ANSI and VT interpreters are given from outside: where the rest
// of an escape sequence comes from, where replies go, and the printer.
// The interpreters own no I/O; the program's instance reads the receive
// ring with the transmit time-out and replies with com_puts.
#pragma once

#include <cstdint>
#include <functional>

// BIOS printer status bits.
inline constexpr uint8_t kPrnTimeout = 0x01;
inline constexpr uint8_t kPrnIoError = 0x08;
inline constexpr uint8_t kPrnOutOfPaper = 0x20;
// A print failed when the printer timed out, reported an I/O error or ran
// out of paper.
inline constexpr uint8_t kPrnFailed = kPrnTimeout | kPrnIoError | kPrnOutOfPaper;

struct TermIo {
    // Next received byte (0..255), or -1 when none arrived within the
    // time-out. The interpreters clear the top bit and skip NULs.
    std::function<int()> next_byte;
    // Sends a reply or a key sequence on the line.
    std::function<void(const char* text)> reply;
    // Prints one byte on a printer port (1..3); returns the printer status.
    std::function<uint8_t(int port, uint8_t byte)> print;
    // Printer status of a port without printing.
    std::function<uint8_t(int port)> printer_status;
};

// The program's instance: the receive ring with the live transmit time-out,
// com_puts, and the printer installed with term_set_printer (until one is
// installed every print reports an I/O error).
TermIo& term_program_io();
void term_set_printer(std::function<uint8_t(int port, uint8_t byte)> print,
                      std::function<uint8_t(int port)> status);

// The receive-ring byte source of the program: starts the transmit timer and
// waits (through idle_until) for a byte; NULs are skipped and the top bit is
// cleared; -1 on the time-out.
int term_rx_next_byte();
