// Drives the real program in a detached tmux session of 80x25.
#pragma once

#include <string>

namespace e2e {

class Tmux {
public:
    // Starts `command` in directory `cwd` with the given environment prefix
    // ("A=1 B=2 ").
    Tmux(const std::string& command, const std::string& cwd, const std::string& env = "");
    ~Tmux();
    void keys(const std::string& tmux_keys);  // tmux send-keys syntax (e.g. "F12", "M-q")
    void text(const std::string& literal);    // send-keys -l
    std::string screen();                     // capture-pane -p
    std::string screen_escapes();             // capture-pane -p -e: with the SGR attributes
    void resize(int cols, int rows);
    // Polls the pane until it contains text; false after timeout_ms.
    bool wait_for(const std::string& text, int timeout_ms = 5000);
    // Polls the pane until it no longer contains text.
    bool wait_gone(const std::string& text, int timeout_ms = 5000);
    bool running();                           // the program has not exited
    bool wait_exit(int timeout_ms = 5000);
    // Alt-Q; on a line with carrier the program asks whether to hang up,
    // answered No (the call is left as it is, as the test's peer expects).
    void quit();
    const std::string& session() const { return name_; }  // the -L socket and session name

private:
    std::string name_;
};

std::string run(const std::string& cmd);  // popen, returns stdout

}  // namespace e2e
