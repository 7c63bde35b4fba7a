// Scripts: running a script file, the Run Script command, the macro keys
// and the online-service log-ons.
//
// Menu commands:
//   void script_menu_run();   // Connect > "Run Script..."
//   int  svc_compuserve();    // Connect > "Compuserve"
//   int  svc_dowjones();      // Connect > "Dow Jones"
//   int  svc_genie();         // Connect > "GEnie"
// Called by the terminal's main loop:
//   void macro_send(int key); // F1..F10 (key 0..9)
//   bool macro_key(uint8_t scan);  // the same from the key's scan code
#pragma once

#include <cstdint>
#include <string>

#include "script/context.h"

// Loads and runs the script file: 1 when it ran to its end, executed END
// or was stopped by Esc between lines; 0 when it could not be loaded or
// stopped on an error or a failed command. Run inside a menu command, it
// leaves the cursor where the script's output ended (menu_leave_cursor).
int script_run(const char* name);
// A script run from the command line (--script): its exit status
// (ScriptEngine::exit_status) and what it reported when it did not end
// well: "Error line N  <text>", or "Error line N" for a command that
// failed without a text ("" when it ended well).
struct ScriptOutcome {
    int status = 0;
    std::string error;
};
ScriptOutcome script_run_outcome(const char* name);
// Asks for an existing file (" Run Script ", help topic "Run Script") and
// runs it.
void script_menu_run();

// The macro of F1..F10 (key 0..9): its text sent on the line (escapes
// applied, shown with local echo), or with its script flag the script of
// that name in the file dialogs' directory run.
void macro_send(int key);
// The terminal's extended key: F1..F10 (scan codes 59..68) run macro_send
// and give true; any other key gives false and is left to the caller.
bool macro_key(uint8_t scan);

// The online-service log-ons: the account check, the script chosen by
// service, network and speed; the script's result, or 0.
int svc_compuserve();
int svc_dowjones();
int svc_genie();
// The script a service command runs for the live settings: "" when its
// network value chooses none; `missing` is set when a field it needs is
// empty.
enum class Service { Compuserve, DowJones, Genie };
const char* svc_script_for(Service s, bool* missing);

// What the program installs (the receive path, Clear Screen).
ScriptHooks& script_hooks();

inline constexpr const char* kSvcIncomplete = "Account Information Is Incomplete";
