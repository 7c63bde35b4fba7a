// The script commands, one row each: the name looked up (letter case
// ignored, in table order), the shape of its arguments as the help shows
// it, and its handler. A handler is given the text after the command word
// and returns false when the command failed (the script then stops).
#pragma once

#include <span>
#include <string_view>

class ScriptEngine;

using ScriptHandler = bool (*)(ScriptEngine& e, std::string_view rest);

struct ScriptCommand {
    const char* name;
    const char* syntax;  // the arguments, as the help and docs show them
    ScriptHandler run;
};

std::span<const ScriptCommand> script_commands();
// The index of the command named `word` (case free), -1 when there is none.
int script_command_index(std::string_view word);
