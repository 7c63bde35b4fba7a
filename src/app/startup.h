// Program entry: start-up, the main loop and shutdown.
#pragma once

int korvex_main(int argc, char** argv);
[[noreturn]] void shutdown();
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
