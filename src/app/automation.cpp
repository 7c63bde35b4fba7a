/*
 * Prepares, runs and takes down the extras of an unattended run, all kept in the context's
 * AutoState. automation_begin comes first, because it stores the headless flag and the script path
 * the later steps read. The log and the mirror are owned there and lent to the line as taps by
 * plain pointer, so a tap is removed before its object is destroyed.
 */
#include "app/automation.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/context.h"
#include "app/headless_out.h"
#include "app/mirror.h"
#include "app/session_log.h"
#include "app/shell_transfer.h"
#include "app/startup.h"
#include "script/script.h"
#include "serial/com.h"
#include "settings/dirs.h"
#include "ui/msg.h"

// Defined here because the header only forward-declares the log, mirror and output classes, and
// unique_ptr needs the complete types to delete them.
AutoState::AutoState() = default;
AutoState::~AutoState() = default;

AutoState& auto_state() { return app::context().automation; }

namespace {

// stat follows links, so a link to a regular file passes.
std::string script_problem(const std::string& name, std::string* absolute) {
    struct stat st {};
    if (stat(name.c_str(), &st) != 0) return "cannot read script " + name + ": " + std::strerror(errno);
    if (S_ISDIR(st.st_mode)) return "script " + name + " is a directory";
    if (!S_ISREG(st.st_mode)) return "script " + name + " is not a regular file";
    if (access(name.c_str(), R_OK) != 0) return "cannot read script " + name + ": " + std::strerror(errno);
    // An absolute path keeps naming the same file if the working directory changes later. When
    // realpath fails, the name stays as given.
    char buf[PATH_MAX];
    *absolute = realpath(name.c_str(), buf) ? buf : name;
    return "";
}

}  // namespace

std::string automation_begin(const AutoSwitches& a) {
    AutoState& s = auto_state();
    s.headless = a.headless;
    if (std::string why = auto_switch_conflict(a); !why.empty()) return why;
    if (!a.script.empty())
        if (std::string why = script_problem(a.script, &s.script); !why.empty()) return why;
    if (std::string why = shell_transfer_problem(a); !why.empty()) return why;
    // The log and the socket are opened only once the checks above have passed, so a refused
    // command line creates neither.
    if (!a.log.empty()) {
        s.log = std::make_unique<SessionLog>();
        std::string why;
        if (!s.log->open(a.log, a.log_sent, &why)) {
            s.log.reset();
            return "cannot open the log " + why;
        }
        com_add_tap(s.log.get());
    }
    if (!a.mirror.empty()) {
        s.mirror = std::make_unique<Mirror>();
        std::string why;
        if (!s.mirror->open(a.mirror, &why)) {
            // The mirror is dropped first because its tap was never added; automation_close then
            // takes off and closes only the log, if there is one.
            s.mirror.reset();
            automation_close();
            return "cannot make the mirror socket: " + why;
        }
        com_add_tap(s.mirror.get());
    }
    return "";
}

void automation_after_startup(const AutoSwitches& a, bool line_open) {
    const AutoState& s = auto_state();
    if (s.script.empty()) return;
    // The port's error box has been shown: nothing to run the script on.
    if (!line_open && a.exit) shutdown_with_status(3, "the line could not be opened");
    script::context().files_dir = dirs().start_dir;
    const ScriptOutcome o = script_run_outcome(s.script.c_str());
    // Without --exit the script's outcome is not used and the program carries on.
    if (a.exit) shutdown_with_status(o.status, o.error);
}

// The headless loop uses the result to decide whether to go round again before it sleeps.
bool automation_pass() {
    AutoState& s = auto_state();
    if (!s.mirror) return false;
    bool did = false;
    for (const std::string& n : s.mirror->take_notices()) {
        if (s.headless) std::fprintf(stderr, "korvex: %s\n", n.c_str());
        else status_message(n.c_str());
        did = true;
    }
    // Input is taken whether or not the line is open; what arrives while it is closed is dropped
    // here and does not count as something done.
    const std::string in = s.mirror->take_input();
    if (!in.empty() && com_is_open()) {
        com_write(reinterpret_cast<const uint8_t*>(in.data()), static_cast<int>(in.size()));
        did = true;
    }
    return did;
}

// Each part is tested and then reset, so this works on a half-finished start and a second call
// does nothing.
void automation_close() {
    AutoState& s = auto_state();
    if (s.out) {
        // Text still in the buffer would be lost with the object, so it is written out first.
        s.out->flush();
        com_remove_tap(s.out.get());
        s.out.reset();
    }
    if (s.log) {
        com_remove_tap(s.log.get());
        s.log.reset();
    }
    if (s.mirror) {
        com_remove_tap(s.mirror.get());
        s.mirror.reset();
    }
}
