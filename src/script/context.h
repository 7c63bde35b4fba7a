// The script layer's part of the program context: INSTRING, which outlives
// one script's run, and what the layers above give the scripts (the
// terminal's receive path and Clear Screen, which belong to the program's
// top).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "dial/context.h"
#include "script/engine.h"

// Installed by the program; until then a received byte is shown as TTY
// output and Clear Screen clears the terminal rows.
struct ScriptHooks {
    void (*show_received)(uint8_t b) = nullptr;  // the main loop's receive of one byte
    void (*clear_screen)() = nullptr;            // the Edit menu's Clear Screen
    // A run without the screen (headless): what the script shows (ECHO,
    // local echo) and its error lines go here instead of the terminal
    // window and the error box.
    void (*show_text)(std::string_view text) = nullptr;
    void (*error_text)(const std::string& text) = nullptr;
};

namespace script {

class Context : public dial::Context {
public:
    ScriptInString instring;
    ScriptHooks hooks;
    // Where a relative name of SEND and RECEIVE is taken from ("": the
    // program's directory, as for a script run from a menu). A script
    // from the command line takes its names from where the program was
    // started, as the shell does.
    std::string files_dir;
};

inline Context& context() { return static_cast<Context&>(platform::context()); }

}  // namespace script
