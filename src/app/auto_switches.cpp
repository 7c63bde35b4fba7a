/*
 * Picks the unattended-run switches out of the command line and checks that the chosen ones fit
 * together. parse_auto_switch looks at one argument, fills an AutoSwitches and moves the index
 * over the values it uses. auto_switch_conflict needs the finished struct, so it comes after the
 * last argument. Only the first missing-value message is kept, because later ones find the error
 * text already set.
 */
#include "app/auto_switches.h"

#include <cstring>

const char* const kAutoUsage =
    "  --script FILE   run the script once start-up is done; --exit leaves when it\n"
    "                  ends, with its status (0 done, 1 error, 2 IN timed out,\n"
    "                  3 the line did not open, 4 cancelled, or EXIT's number)\n"
    "  --headless      no full screen: received text on standard output, standard\n"
    "                  input (not a terminal) sent on the line, messages on stderr\n"
    "  --send PROTOCOL FILE...  --receive PROTOCOL [DIR]  one transfer, headless;\n"
    "                  status 0 only when every file is complete\n"
    "  --mirror PATH   a Unix socket that sees what the line receives and writes to it\n"
    "  --log FILE      received lines with time stamps (--log-sent: sent ones too)";

namespace {

// A lone "-" counts as a value. So does an empty argument, which value_of then takes but still
// reports as missing.
bool is_value(const char* a) { return a[0] != '-' || a[1] == 0; }

// --name VALUE or --name=VALUE; *value "" and false when it is missing.
bool value_of(int argc, const char* const* argv, int* i, const char* name, std::string* value,
              std::string* error) {
    // named() must have matched first: a[n] is then either the terminating zero or the "=".
    const char* a = argv[*i];
    const size_t n = std::strlen(name);
    if (a[n] == '=') {
        *value = a + n + 1;
    } else if (*i + 1 < argc && is_value(argv[*i + 1])) {
        *value = argv[++*i];
    } else {
        value->clear();
    }
    // True even when the value is missing, since the switch was recognised; the caller learns of
    // the problem from *error.
    if (value->empty() && error->empty()) *error = std::string(name) + " needs a value";
    return true;
}

// The character after the name has to end it, so "--log-sent" is not taken for "--log": a[5] is
// "-" there.
bool named(const char* a, const char* name) {
    const size_t n = std::strlen(name);
    return std::strncmp(a, name, n) == 0 && (a[n] == 0 || a[n] == '=');
}

}  // namespace

bool parse_auto_switch(int argc, const char* const* argv, int* i, AutoSwitches* s, std::string* error) {
    const char* a = argv[*i];
    if (named(a, "--script")) return value_of(argc, argv, i, "--script", &s->script, error);
    if (named(a, "--mirror")) return value_of(argc, argv, i, "--mirror", &s->mirror, error);
    if (named(a, "--log")) return value_of(argc, argv, i, "--log", &s->log, error);
    // The plain switches need an exact match, so "--exit=1" is not taken here.
    if (std::strcmp(a, "--exit") == 0) return s->exit = true;
    if (std::strcmp(a, "--headless") == 0) return s->headless = true;
    if (std::strcmp(a, "--log-sent") == 0) return s->log_sent = true;
    if (named(a, "--send")) {
        // The file list ends at the first argument starting with "-", apart from "-" itself:
        // "--send P a b --exit" takes a and b. A second --send replaces the protocol but adds to
        // the files.
        value_of(argc, argv, i, "--send", &s->send_protocol, error);
        while (*i + 1 < argc && is_value(argv[*i + 1])) s->send_files.emplace_back(argv[++*i]);
        if (!s->send_protocol.empty() && s->send_files.empty() && error->empty())
            *error = "--send needs a protocol and the files to send";
        s->headless = true;
        return true;
    }
    if (named(a, "--receive")) {
        value_of(argc, argv, i, "--receive", &s->receive_protocol, error);
        // The destination is optional; receive_into stays as it was when none follows.
        if (*i + 1 < argc && is_value(argv[*i + 1])) s->receive_into = argv[++*i];
        s->headless = true;
        return true;
    }
    return false;
}

std::string auto_switch_conflict(const AutoSwitches& a) {
    if (!a.send_protocol.empty() && !a.receive_protocol.empty()) return "--send and --receive do not go together";
    if (a.transfer() && !a.script.empty()) return "a transfer from the command line and --script do not go together";
    // A transfer also satisfies --exit, as it ends the run with its own status.
    if (a.exit && a.script.empty() && !a.transfer()) return "--exit needs --script";
    if (a.log_sent && a.log.empty()) return "--log-sent needs --log";
    return "";
}
