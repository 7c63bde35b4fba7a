// The parallel ports LPT1..LPT3 (port 0..2), each sent to a destination:
//   ""            the default file lpt1.prn (lpt2.prn, lpt3.prn) in the
//                 printer directory
//   "|COMMAND"    a command that reads the printed bytes on its standard
//                 input, e.g. "|lp -d NAME"; run by /bin/sh, its output
//                 discarded. One run is one print job: printer_end_job ends
//                 it, the next byte starts another.
//   anything else a file the bytes are appended to (relative to the
//                 printer directory)
// The status is the BIOS printer status byte.
#pragma once

#include <sys/types.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

inline constexpr int kPrinterPorts = 3;
inline constexpr uint8_t kPrinterTimeOut = 0x01;
inline constexpr uint8_t kPrinterIoError = 0x08;
inline constexpr uint8_t kPrinterSelected = 0x10;
inline constexpr uint8_t kPrinterOutOfPaper = 0x20;
inline constexpr uint8_t kPrinterNotBusy = 0x80;
inline constexpr uint8_t kPrinterReady = kPrinterNotBusy | kPrinterSelected;  // 0x90

// The ports' destinations and what is open on them.
struct PrinterState {
    struct Port {
        std::string spec;
        int fd = -1;
        pid_t pid = -1;  // the command of a pipe destination
    };
    PrinterState() = default;
    PrinterState(const PrinterState&) = delete;
    PrinterState& operator=(const PrinterState&) = delete;
    // Closes what is still open; a command's exit is reaped when it has one.
    ~PrinterState();
    std::string dir = ".";
    std::array<Port, kPrinterPorts> ports;
    std::vector<pid_t> ended;  // commands whose input was closed, not yet reaped
    int timeout_ms = 10000;
};

// Where the default files are and relative paths start (the help directory).
void printer_set_directory(const std::string& dir);
// The destination of a port (0..2); a port in use ends its job first.
void printer_set_destination(int port, const std::string& spec);
std::string printer_destination(int port);

// kPrinterReady when the destination can take bytes (a file that opens, a
// command that started and still runs), else kPrinterIoError. Unknown
// ports report kPrinterIoError.
uint8_t printer_status(int port);
// Prints one byte; the status afterwards. A destination that fails or a
// command that has gone reports kPrinterIoError (and the byte is not
// printed); a command that takes nothing for the time-out reports
// kPrinterTimeOut | kPrinterIoError.
uint8_t printer_write(int port, uint8_t byte);
// Ends the print job: closes the file or the command's input.
void printer_end_job(int port);
void printer_close_all();

// How long a write waits for a command that does not read (default 10 s).
void printer_set_timeout_ms(int ms);

}  // namespace platform
