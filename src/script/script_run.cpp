// script_run and the Run Script command.
#include <string>

#include "script/engine.h"
#include "script/program_env.h"
#include "script/script.h"
#include "ui/fsel.h"

ScriptHooks& script_hooks() { return script::context().hooks; }

int script_run(const char* name) {
    ProgramScriptEnv env;
    ScriptEngine engine(env, script::context().instring);
    if (!engine.load(name ? name : "")) {
        engine.finish();
        return 0;
    }
    return engine.run();
}

void script_menu_run() {
    std::string name;
    if (fsel_file(kFselOldFile, name, " Run Script ", "Run Script") == kFselChosen) script_run(name.c_str());
}
