// --send PROTOCOL FILE... and --receive PROTOCOL [DIR]: one transfer of
// any row of the protocol table, run headless. Exit status 0 only when
// every file is complete; otherwise 1, with the names of the files that
// are not on standard error.
#pragma once

#include <string>

#include "app/auto_switches.h"

struct XferProtocol;

// A protocol by the name the table gives it, letter case, blanks, "-",
// "_" and "+" aside ("ymodem-g", "xmodem1k", "compuservebplus"); null
// when no row has it.
const XferProtocol* shell_protocol_named(const std::string& name);

// What is wrong with the transfer the switches ask for (an unknown
// protocol, a file to send that cannot be read, too many files for a
// one-file protocol, a directory that is not one), "" when nothing or no
// transfer is asked.
std::string shell_transfer_problem(const AutoSwitches& a);

// Runs it on the open line: the exit status. A one-line progress goes to
// standard error when that is a terminal.
int shell_transfer(const AutoSwitches& a);
