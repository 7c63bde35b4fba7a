// A real telnet server on a loopback port: Debian's inetutils telnetd, run
// inetd style (the accepted socket as its stdin/stdout) for each connection,
// with a login program of our own in place of /bin/login. The login program
// prints "login: ", records the first line it reads (one line per session)
// and then runs the after-login command on the session's terminal, by
// default an interactive shell with the prompt "$ ". No accounts are needed;
// it runs as root and as any other user.
#pragma once

#include <sys/types.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "rig/tempdir.h"

namespace rig {

class TelnetServer {
public:
    static constexpr const char* kTelnetd = "/usr/sbin/telnetd";
    static bool available();  // the telnetd program is installed

    // before_prompt: shell commands each session runs before its "login: "
    // (a test holds the prompt back until the program is ready for it).
    explicit TelnetServer(std::string after_login = "exec /bin/sh -i", std::string before_prompt = "");
    ~TelnetServer();  // stop()
    TelnetServer(const TelnetServer&) = delete;
    TelnetServer& operator=(const TelnetServer&) = delete;

    // Listens on 127.0.0.1 at a free port and serves each connection with a
    // new telnetd; false when the port or the helper thread cannot be had.
    bool start();
    int port() const { return port_; }
    // Stops accepting and ends every session's processes (idempotent).
    void stop();

    // The first line each session's login program read, in session order
    // (the line's end removed); a session that read nothing has no entry.
    std::vector<std::string> logins() const;
    int sessions() const;  // connections accepted so far

private:
    void serve();
    void spawn(int sock);
    void end_session(pid_t telnetd, const std::string& pid_file);

    std::string after_login_;
    std::string before_prompt_;
    TempDir dir_;
    int listen_fd_ = -1;
    int wake_[2] = {-1, -1};  // a byte on wake_[1] ends the accept loop
    int port_ = 0;
    std::thread thread_;
    mutable std::mutex mu_;
    std::vector<pid_t> telnetds_;  // one per session, in order
};

}  // namespace rig
