#include "serial/exec_device.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/clock.h"
#include "serial/fd_device.h"
#include "serial/port_map.h"

extern char** environ;

namespace serial {

std::string exec_term_name(const std::string& terminal_type) {
    std::string t;
    for (char c : terminal_type) t += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return t.empty() ? "dumb" : t;
}

namespace {

// The terminal window the child draws into.
constexpr unsigned short kRows = 24, kCols = 80;
// How long a hung-up child is given to leave before it is killed.
constexpr uint64_t kLeaveMs = 500;

class ExecDevice : public FdDevice {
public:
    ExecDevice(std::string command, std::function<std::string()> dir)
        : command_(std::move(command)), dir_(std::move(dir)) {}
    ~ExecDevice() override {
        hang_up();
        end();
        reap(true);
    }

    int open(const LineParams&) override {
        error_.clear();
        // A child still running keeps its session across a close and new
        // line settings (a pty has no rate or format of its own); the
        // reader starts afresh on it.
        if (fd_ >= 0 && !hung_up() && pid_.load() > 0) {
            begin(fd_);
            return 0;
        }
        if (fd_ >= 0) {
            hang_up();
            end();
        }
        reap(true);
        if (command_.empty()) {
            error_ = "exec: no command given";
            return 2;
        }
        return start() ? 0 : 2;
    }
    int reconfigure(const LineParams&) override { return fd_ >= 0 && !hung_up() ? 0 : -1; }
    std::string open_error() const override { return error_; }
    LineKind kind() const override { return LineKind::pty; }
    void close() override {}

    // DTR off hangs the child up; on again changes nothing (an open after
    // the child left starts it anew).
    void set_dtr(bool on) override {
        if (!on) hang_up();
    }
    void set_rts(bool) override {}
    void set_break(bool) override {}
    bool dcd() override { return fd_ >= 0 && !hung_up(); }
    bool cts() override { return true; }
    bool carrier() override { return dcd(); }

protected:
    int read_fd(uint8_t* buf, int max) override {
        const int n = FdDevice::read_fd(buf, max);
        if (n < 0) reap(false);  // the child has left (or closed the terminal)
        return n;
    }

private:
    bool start() {
        int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
            error_ = "exec: no pseudo-terminal: " + std::string(std::strerror(errno));
            if (master >= 0) ::close(master);
            return false;
        }
        char name[128];
        if (ptsname_r(master, name, sizeof name) != 0) {
            error_ = "exec: no pseudo-terminal: " + std::string(std::strerror(errno));
            ::close(master);
            return false;
        }
        winsize ws{};
        ws.ws_row = kRows;
        ws.ws_col = kCols;
        ioctl(master, TIOCSWINSZ, &ws);
        // Everything the child needs is built before the fork: after it only
        // calls that are safe in a copy of a threaded process are made.
        std::vector<std::string> env;
        for (char** e = environ; e && *e; ++e) {
            const std::string v = *e;
            if (v.rfind("TERM=", 0) == 0 || v.rfind("LINES=", 0) == 0 || v.rfind("COLUMNS=", 0) == 0)
                continue;
            env.push_back(v);
        }
        env.push_back("TERM=" + exec_term_name(terminal_type()));
        std::vector<char*> envp;
        for (std::string& v : env) envp.push_back(v.data());
        envp.push_back(nullptr);
        std::string sh = "/bin/sh", dash_c = "-c";
        char* argv[] = {sh.data(), dash_c.data(), command_.data(), nullptr};
        const std::string cwd = dir_ ? dir_() : std::string();

        const pid_t pid = fork();
        if (pid < 0) {
            error_ = "exec: " + std::string(std::strerror(errno));
            ::close(master);
            return false;
        }
        if (pid == 0) child(name, cwd.c_str(), argv, envp.data());
        pid_.store(pid);
        fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
        begin(master);
        return true;
    }

    // In the child: a session of its own with the terminal as its
    // controlling terminal and standard streams, signals as a fresh
    // program has them, then the shell.
    [[noreturn]] static void child(const char* slave, const char* cwd, char** argv, char** envp) {
        setsid();
        if (cwd[0] && chdir(cwd) != 0) {
            // The child starts where it is (the program's directory).
        }
        const int fd = ::open(slave, O_RDWR);
        if (fd < 0) _exit(127);
        ioctl(fd, TIOCSCTTY, 0);
        dup2(fd, 0);
        dup2(fd, 1);
        dup2(fd, 2);
        if (fd > 2) ::close(fd);
        for (int sig : {SIGPIPE, SIGINT, SIGQUIT, SIGTSTP, SIGTTIN, SIGTTOU, SIGHUP, SIGCHLD, SIGTERM}) {
            struct sigaction sa {};
            sa.sa_handler = SIG_DFL;
            sigaction(sig, &sa, nullptr);
        }
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        close_range(3, ~0U, 0);
        execve(argv[0], argv, envp);
        _exit(127);
    }

    // SIGHUP to the child's session leader and to the terminal's
    // foreground job (an interactive shell runs in a group of its own).
    void hang_up() {
        const pid_t pid = pid_.load();
        if (pid <= 0) return;
        if (fd_ >= 0) {
            const pid_t fg = tcgetpgrp(fd_);
            if (fg > 0) kill(-fg, SIGHUP);
        }
        kill(-pid, SIGHUP);
    }

    // Collects the child once it has left; with wait, first gives a hung-up
    // child a moment and then kills it.
    // The reader thread and the main thread may both look: whoever
    // collects the child first clears pid_, and a child already collected
    // (ECHILD) is never signalled again.
    void reap(bool wait) {
        const pid_t pid = pid_.load();
        if (pid <= 0) return;
        if (collected(pid) || !wait) return;
        const uint64_t until = platform::real_millis() + kLeaveMs;
        while (platform::real_millis() < until) {
            if (collected(pid)) return;
            usleep(5000);
        }
        kill(-pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        pid_.store(0);
    }
    bool collected(pid_t pid) {
        const pid_t r = waitpid(pid, nullptr, WNOHANG);
        if (r != pid && !(r < 0 && errno == ECHILD)) return false;
        pid_.store(0);
        return true;
    }

    std::string command_;
    std::function<std::string()> dir_;
    std::string error_;
    std::atomic<pid_t> pid_{0};
};

}  // namespace

std::unique_ptr<Device> make_exec_device(const std::string& command,
                                         std::function<std::string()> dir) {
    return std::make_unique<ExecDevice>(command, std::move(dir));
}

}  // namespace serial
