/*
 * Runs a telnet client as a child on a pseudo-terminal and plays the person at its keyboard from
 * the master side. The client's output gathers in one growing buffer, where a mark separates what
 * a wait has matched from what is still to be searched. A second program can take over for a
 * while: its own pseudo-terminal is relayed to the client's, both ways, until it exits or its time
 * is up. Nothing reads in the background, so output is taken in only while a waiting call runs.
 */
#include "e2e/telnet_caller.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace e2e {

namespace {

int64_t now_ms() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

TelnetCaller::TelnetCaller(int port) {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    // On failure pid_ stays -1, so exited() is true at once and kill() does nothing.
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
    const std::string slave = ptsname(master_);
    pid_ = fork();
    if (pid_ == 0) {
        // Only a session leader can take a controlling terminal, so this must come before
        // TIOCSCTTY.
        setsid();
        const int s = open(slave.c_str(), O_RDWR);
        if (s < 0) _exit(127);
        ioctl(s, TIOCSCTTY, 0);
        termios t{};
        tcgetattr(s, &t);
        // Raw mode keeps the terminal from echoing or translating bytes, which a binary transfer
        // would not survive.
        cfmakeraw(&t);
        tcsetattr(s, TCSANOW, &t);
        winsize ws{};
        ws.ws_row = 24;
        ws.ws_col = 80;
        ioctl(s, TIOCSWINSZ, &ws);
        dup2(s, 0);
        dup2(s, 1);
        dup2(s, 2);
        if (s > 2) close(s);
        close(master_);
        const std::string p = std::to_string(port);
        execlp("telnet", "telnet", "-8", "-E", "127.0.0.1", p.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
}

TelnetCaller::~TelnetCaller() {
    kill();
    if (master_ >= 0) close(master_);
}

void TelnetCaller::kill() {
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        // The child is reaped and its number may be reused; forgetting it keeps a second call from
        // signalling a stranger.
        pid_ = -1;
    }
}

bool TelnetCaller::exited(int timeout_ms) {
    const int64_t end = now_ms() + timeout_ms;
    while (pid_ > 0 && now_ms() < end) {
        // Keeps emptying the terminal, since a client blocked on a full one could not get to its
        // exit.
        read_some(20);
        if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
            pid_ = -1;
            return true;
        }
    }
    return pid_ <= 0;
}

void TelnetCaller::send(const std::string& bytes) {
    size_t put = 0;
    while (put < bytes.size()) {
        const ssize_t n = write(master_, bytes.data() + put, bytes.size() - put);
        if (n <= 0) return;
        put += static_cast<size_t>(n);
    }
}

void TelnetCaller::read_some(int ms) {
    pollfd p{master_, POLLIN, 0};
    if (poll(&p, 1, ms) <= 0) return;
    char buf[4096];
    const ssize_t n = read(master_, buf, sizeof buf);
    if (n > 0) all_.append(buf, static_cast<size_t>(n));
}

bool TelnetCaller::wait_for(const std::string& text, int timeout_ms) {
    const int64_t end = now_ms() + timeout_ms;
    for (;;) {
        // Searches the buffer before looking at the clock, so text that has already arrived is
        // found even with a timeout of 0.
        const size_t at = all_.find(text, mark_);
        if (at != std::string::npos) {
            // A match of "login:" at offset 10 moves the mark to 16, so the next wait needs a new
            // prompt.
            mark_ = at + text.size();
            return true;
        }
        if (now_ms() >= end) return false;
        read_some(static_cast<int>(std::min<int64_t>(50, end - now_ms())));
    }
}

int TelnetCaller::run_on_terminal(const std::vector<std::string>& argv, const std::string& dir,
                                  int timeout_ms) {
    // The program gets a terminal of its own (its controlling one, raw), and
    // the bytes are relayed between it and the client's terminal.
    const int m = posix_openpt(O_RDWR | O_NOCTTY);
    if (m < 0 || grantpt(m) != 0 || unlockpt(m) != 0) return -3;
    const std::string slave = ptsname(m);
    const int pid = fork();
    if (pid == 0) {
        setsid();
        const int s = open(slave.c_str(), O_RDWR);
        if (s < 0) _exit(126);
        termios t{};
        tcgetattr(s, &t);
        cfmakeraw(&t);
        tcsetattr(s, TCSANOW, &t);
        if (chdir(dir.c_str()) != 0) _exit(126);
        dup2(s, 0);
        dup2(s, 1);
        const int devnull = open("/dev/null", O_WRONLY);
        // Messages on standard error would otherwise mix with the protocol bytes.
        dup2(devnull, 2);
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        // execvp needs the closing null; argv must hold at least the program's name.
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    const int64_t end = now_ms() + timeout_ms;
    int result = -1;
    char buf[8192];
    mark_ = all_.size();  // what comes from here on is kept, after the mark
    for (;;) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            // A program ended by a signal gives -2, apart from -1 for a timeout and -3 for no
            // terminal.
            result = WIFEXITED(status) ? WEXITSTATUS(status) : -2;
            // What it wrote last (an Xmodem receiver's final ACK) may still
            // wait in its terminal: relay that too before letting go.
            pollfd q{m, POLLIN, 0};
            // Stops after 50 ms of quiet, or when only a hang-up is left to report.
            while (poll(&q, 1, 50) > 0 && (q.revents & POLLIN)) {
                const ssize_t n = read(m, buf, sizeof buf);
                if (n <= 0) break;
                send(std::string(buf, static_cast<size_t>(n)));
            }
            break;
        }
        if (now_ms() >= end) {
            ::kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            break;
        }
        pollfd p[2] = {{master_, POLLIN, 0}, {m, POLLIN, 0}};
        // The short wait brings the loop back to check for exit and deadline even when both sides
        // are silent.
        if (poll(p, 2, 20) <= 0) continue;
        if (p[0].revents & POLLIN) {
            const ssize_t n = read(master_, buf, sizeof buf);
            if (n <= 0) continue;
            // Kept as well: what the host sends right after the transfer
            // may be read here before the program's end is seen.
            all_.append(buf, static_cast<size_t>(n));
            if (write(m, buf, static_cast<size_t>(n)) < 0) break;
        }
        if (p[1].revents & POLLIN) {
            const ssize_t n = read(m, buf, sizeof buf);
            if (n > 0) send(std::string(buf, static_cast<size_t>(n)));
        }
    }
    close(m);
    return result;
}

}  // namespace e2e
