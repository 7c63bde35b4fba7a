// Program entry: start-up, the main loop and shutdown.
#pragma once

#include <string>

struct Switches;

int korvex_main(int argc, char** argv);
[[noreturn]] void shutdown();
// Shutdown with an exit status, and a line for standard error once the
// screen is gone ("" none): a run from the command line that ends.
[[noreturn]] void shutdown_with_status(int status, const std::string& message);
// Start-up's parts both modes share: the command line's line settings for
// the live port, and the emulation the run starts in.
void apply_line_arg(const Switches& sw);
void apply_emulation_choice(const Switches& sw);
// The end the program is asked for by a signal a file transfer held, once
// the transfer has ended: the line, capture and printers closed without a
// question, the terminal restored, what the transfer left said on
// standard error, and the process ended by the signal.
[[noreturn]] void shutdown_on_signal(int sig);
// Shutdown's part for the line: with carrier the " Warning " box asks
// whether to hang up ("Leaving Korvex"); then ATZ and DTR off unless the call
// stays up. A line with no modem on it (com_port_has_modem) only has DTR
// dropped.
void shutdown_line();
