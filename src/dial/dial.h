// The dialer: dialing a Hayes-style modem in plain and SMART (redial on
// busy) mode, the connect step with Autobaud, hanging up and answering.
//
// Menu commands:
//   void dial_dialog();   // "Dial..."
//   void dial_hangup();   // "Hangup"
//   void dial_answer();   // "Answer"
#pragma once

#include <functional>
#include <string>

#include "ui/dlg.h"

void dial_dialog();
// 1 when the modem reported a connection (plain dialing: when any result
// line ended), 0 when the user cancelled, the modem reported a failure or
// the line cannot dial.
int dial_number(const char* number);
void dial_hangup();
// DTR drop, escape sequence and hang-up string, without the status message
// or the CompuServe log-off.
void dial_drop_line();
void dial_answer();
// The " Warning " box: `reason` and "Do you want to hang up the line?" with
// " Yes  " and "  No  ". Yes hangs up (dial_hangup) and gives 1; No or Esc
// gives 0 and leaves the line as it is.
int dial_ask_hang_up(const char* reason);

// The online-service commands set it once their log-on script ran; a
// hang-up logs off first and clears it.
bool& dial_cis_logged_on();

// The Dial dialog (kept: its number field keeps its text between uses).
dlg_dialog* dial_dialog_get();
// Puts text in the Dial dialog's number field (the phone list does).
void dial_set_number(const char* number);

// Runs an entry's script after a successful dial; the program's wiring
// installs the script layer's runner (none yet). Returns what the script
// returned; without one, 0.
using DialScriptRunner = std::function<int(const std::string& name)>;
DialScriptRunner& dial_script_runner();

// Texts the dialer shows.
inline constexpr const char* kDialNoModem = "No modem on this line";
