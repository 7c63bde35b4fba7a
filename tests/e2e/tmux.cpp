/*
 * Drives a program in a tmux pane by running tmux commands through the shell and reading what they
 * print. Each Tmux object has its own server, named from the process id and a counter, so sessions
 * of test processes running side by side stay apart; the destructor kills it. Waiting means
 * polling the captured screen or the pane's state until a time-out.
 */
#include "e2e/tmux.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <thread>

namespace e2e {

std::string run(const std::string& cmd) {
    std::string out;
    if (FILE* p = popen(cmd.c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        pclose(p);
    }
    return out;
}

namespace {

// Closes the quotes, adds an escaped quote and opens them again: it's becomes 'it'\''s'.
std::string quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) {
        if (c == '\'') q += "'\\''";
        else q += c;
    }
    return q + "'";
}

}  // namespace

Tmux::Tmux(const std::string& command, const std::string& cwd, const std::string& env) {
    static int counter = 0;
    name_ = "kxe2e" + std::to_string(getpid()) + "_" + std::to_string(counter++);
    // env and command go in unquoted for the pane's shell to parse, so env must end in a space.
    // With exec the program replaces that shell, and the pane dies when the program does.
    std::string inner = "cd " + quote(cwd) + " && " + env + "exec " + command;
    run("tmux -L " + name_ + " -f /dev/null new-session -d -s " + name_ +
        " -x 80 -y 25 -e TERM=xterm-256color " + quote(inner) + " 2>&1");
    // Keeps the pane after its program ends, so that the last screen and pane_dead can still be
    // read.
    run("tmux -L " + name_ + " set-option -g remain-on-exit on 2>&1");
}

Tmux::~Tmux() { run("tmux -L " + name_ + " kill-server 2>/dev/null"); }

// k is left unquoted so that the shell splits it: "Tab Tab Enter" sends three keys.
void Tmux::keys(const std::string& k) { run("tmux -L " + name_ + " send-keys -t " + name_ + " " + k); }

void Tmux::text(const std::string& literal) {
    // With -l tmux types the characters as they are: "Enter" would be five letters, not the key.
    run("tmux -L " + name_ + " send-keys -t " + name_ + " -l " + quote(literal));
}

void Tmux::resize(int cols, int rows) {
    run("tmux -L " + name_ + " resize-window -t " + name_ + " -x " + std::to_string(cols) +
        " -y " + std::to_string(rows));
}

std::string Tmux::screen() { return run("tmux -L " + name_ + " capture-pane -p -t " + name_); }

std::string Tmux::screen_escapes() {
    return run("tmux -L " + name_ + " capture-pane -p -e -t " + name_);
}

namespace {

// Polls cond every 50 ms until it holds or timeout_ms has passed.
bool poll_until(int timeout_ms, const std::function<bool()>& cond) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (std::chrono::steady_clock::now() < end) {
        if (cond()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

}  // namespace

bool Tmux::wait_for(const std::string& text, int timeout_ms) {
    return poll_until(timeout_ms, [&] { return screen().find(text) != std::string::npos; });
}

bool Tmux::wait_gone(const std::string& text, int timeout_ms) {
    return poll_until(timeout_ms, [&] { return screen().find(text) == std::string::npos; });
}

// pane_dead prints 0 while the program runs. An empty answer, as when tmux fails, counts as ended.
bool Tmux::running() {
    return run("tmux -L " + name_ + " display-message -p -t " + name_ + " '#{pane_dead}'")
               .find('0') == 0;
}

bool Tmux::wait_exit(int timeout_ms) {
    return poll_until(timeout_ms, [&] { return !running(); });
}

void Tmux::quit() {
    static const char kQuestion[] = "Do you want to hang up the line?";
    keys("M-q");
    // Stops at whichever comes first, the end of the program or the question, so the state is
    // looked at again before No is sent. Callers use wait_exit for the end itself.
    poll_until(3000, [&] { return !running() || screen().find(kQuestion) != std::string::npos; });
    if (running() && screen().find(kQuestion) != std::string::npos) keys("M-n");
}

}  // namespace e2e
