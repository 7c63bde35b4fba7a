// script_run and the Run Script command.
#include <string>

#include "script/engine.h"
#include "script/program_env.h"
#include "script/script.h"
#include "ui/fsel.h"
#include "ui/menu.h"
#include "ui/wn.h"

ScriptHooks& script_hooks() { return script::context().hooks; }

int script_run(const char* name) {
    ProgramScriptEnv env;
    ScriptEngine engine(env, script::context().instring);
    if (!engine.load(name ? name : "")) {
        engine.finish();
        return 0;
    }
    const int r = engine.run();
    // Run from a menu (Run Script, a log-on, a phone-list entry), the
    // terminal goes on where the script's output ended.
    menu_leave_cursor();
    return r;
}

ScriptOutcome script_run_outcome(const char* name) {
    ProgramScriptEnv env;
    ScriptEngine engine(env, script::context().instring);
    ScriptOutcome out;
    if (engine.load(name ? name : "")) {
        engine.run();
        menu_leave_cursor();
    } else {
        engine.finish();
    }
    out.status = engine.exit_status();
    if (out.status != 0 && engine.result() == 0) {
        out.error = engine.error_text();
        if (out.error.empty() && engine.failed_line() > 0)
            out.error = "Error line " + std::to_string(engine.failed_line());
    }
    return out;
}

void script_menu_run() {
    // The file dialog moves the cursor to its field: the script's output
    // goes where the terminal's went.
    int row = 0, col = 0;
    bios_get_cursor(&row, &col);
    std::string name;
    if (fsel_file(kFselOldFile, name, " Run Script ", "Run Script") != kFselChosen) return;
    bios_set_cursor(row, col);
    script_run(name.c_str());
}
