// What an unattended run adds to the program, in both modes: the session
// log and the mirror socket as taps on the line, the script the command
// line names run once start-up is done, and leaving with its status.
#pragma once

#include <memory>
#include <string>

#include "app/auto_switches.h"

class SessionLog;
class Mirror;
class HeadlessOut;

struct AutoState {
    AutoState();
    ~AutoState();
    std::string script;  // --script's file, as an absolute path
    std::unique_ptr<SessionLog> log;
    std::unique_ptr<Mirror> mirror;
    std::unique_ptr<HeadlessOut> out;  // a headless run's standard output
    bool headless = false;
};
AutoState& auto_state();

// Before the console starts: checks what the switches name (they go
// together; the script is a regular file that can be read; the protocol is
// in the table) and opens the log and the mirror socket, their taps on.
// The one-line reason of the first problem ("" when all is well): the
// program then leaves with status 2 (usage).
std::string automation_begin(const AutoSwitches& a);
// After a full-screen start-up: runs --script as Run Script would; with
// --exit the program then leaves with the script's status (3 at once when
// the line did not open), its error line on standard error.
void automation_after_startup(const AutoSwitches& a, bool line_open);
// A pass of either main loop: what mirror clients wrote goes on the line,
// the mirror's notices are shown (row 0, or standard error headless).
// True when it did something.
bool automation_pass();
// The end of the run: the taps off, the log closed, the socket removed.
void automation_close();
