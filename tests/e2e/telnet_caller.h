// A caller with Debian's telnet client: the client runs on a pseudo-terminal
// whose master the test reads and writes, as a person at a terminal would.
// A transfer program (rx, sz, kermit) can be run on the same terminal for a
// while: it talks through the client to the far end.
#pragma once

#include <string>
#include <vector>

namespace e2e {

class TelnetCaller {
public:
    explicit TelnetCaller(int port);  // telnet -8 -E 127.0.0.1 port
    ~TelnetCaller();
    TelnetCaller(const TelnetCaller&) = delete;
    TelnetCaller& operator=(const TelnetCaller&) = delete;

    void send(const std::string& bytes);
    // Reads until text has arrived since the last mark (which it then
    // becomes); false after timeout_ms.
    bool wait_for(const std::string& text, int timeout_ms = 10000);
    // Everything received so far, and what came since the last mark.
    const std::string& all() const { return all_; }
    std::string since_mark() const { return all_.substr(mark_); }
    // Runs argv in dir with the terminal as its stdin and stdout; its exit
    // status, or -1 when it ran past timeout_ms (then it is killed). What
    // the host sent meanwhile stays in all(), after the mark (its text right
    // after a transfer can be read before the program's end is seen).
    int run_on_terminal(const std::vector<std::string>& argv, const std::string& dir,
                        int timeout_ms = 60000);
    // Ends the client at once (the connection drops).
    void kill();
    bool exited(int timeout_ms);

private:
    void read_some(int ms);
    int master_ = -1;
    int pid_ = -1;
    std::string all_;
    size_t mark_ = 0;
};

}  // namespace e2e
