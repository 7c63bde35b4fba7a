/*
 * Sends printed bytes to a file or to a shell command's standard input, one destination per port,
 * with the state held in the current context. Nothing opens until a status query or a write; both
 * go through ensure_open, which opens the destination again after a job has ended. Closing a
 * command's pipe ends its input, and its pid then waits in the ended list to be reaped without
 * blocking.
 */
#include "platform/printer.h"

#include "platform/context.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <vector>

extern char** environ;

namespace platform {
namespace {

using Port = PrinterState::Port;

PrinterState& st() { return context().printers; }

bool valid(int port) { return port >= 0 && port < kPrinterPorts; }
bool is_pipe(const Port& p) { return !p.spec.empty() && p.spec[0] == '|'; }

std::string file_path(int port, const Port& p) {
    if (p.spec.empty()) return st().dir + "/lpt" + std::to_string(port + 1) + ".prn";
    if (p.spec[0] == '/') return p.spec;
    return st().dir + "/" + p.spec;
}

// Any result but 0 drops the pid, including an error such as a child already reaped. The last
// entry fills the gap, so i stays put to examine it.
void reap_ended() {
    auto& v = st().ended;
    for (size_t i = 0; i < v.size();) {
        if (waitpid(v[i], nullptr, WNOHANG) != 0) {
            v[i] = v.back();
            v.pop_back();
        } else {
            ++i;
        }
    }
}

void close_port(Port& p) {
    if (p.fd >= 0) close(p.fd);
    p.fd = -1;
    if (p.pid > 0) st().ended.push_back(p.pid);
    p.pid = -1;
    reap_ended();
}

bool start_command(Port& p) {
    // A command that dies must show as an error, not kill the program.
    signal(SIGPIPE, SIG_IGN);
    int fds[2];
    // Close-on-exec keeps the write end out of the command; with its own copy open it would never
    // see end of input. The dup2 onto 0 clears the flag for the read end.
    if (pipe2(fds, O_CLOEXEC) != 0) return false;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, fds[0], 0);
    // Its messages ("request id is ...") would land on our screen.
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t def;
    sigemptyset(&def);
    sigaddset(&def, SIGPIPE);
    posix_spawnattr_setsigdefault(&attr, &def);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    std::string cmd = p.spec.substr(1);
    char sh[] = "sh", dash_c[] = "-c";
    char* argv[] = {sh, dash_c, cmd.data(), nullptr};
    pid_t pid = -1;
    int rc = posix_spawn(&pid, "/bin/sh", &fa, &attr, argv, environ);
    posix_spawn_file_actions_destroy(&fa);
    posix_spawnattr_destroy(&attr);
    // With the parent's read end left open, writing after the command's exit would not give EPIPE.
    close(fds[0]);
    if (rc != 0) {
        close(fds[1]);
        return false;
    }
    // Non-blocking, so a command that stops reading ends in a time-out.
    fcntl(fds[1], F_SETFL, O_NONBLOCK);
    p.fd = fds[1];
    p.pid = pid;
    return true;
}

// Opens the destination when it is not open; false when it cannot be.
bool ensure_open(int port) {
    Port& p = st().ports[port];
    if (p.fd >= 0 && p.pid > 0 && waitpid(p.pid, nullptr, WNOHANG) == p.pid) {
        p.pid = -1;  // the command has gone: its job cannot take more
        close_port(p);
        // This call fails, but fd is now -1, so the next one starts a new command.
        return false;
    }
    if (p.fd >= 0) return true;
    if (is_pipe(p)) return start_command(p);
    // Non-blocking: a FIFO nobody reads fails at once instead of hanging, and
    // a printer device that is busy ends in the write time-out.
    p.fd = open(file_path(port, p).c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NONBLOCK,
                0644);
    return p.fd >= 0;
}

}  // namespace

void printer_set_directory(const std::string& dir) { st().dir = dir.empty() ? "." : dir; }

void printer_set_destination(int port, const std::string& spec) {
    if (!valid(port)) return;
    Port& p = st().ports[port];
    close_port(p);
    size_t b = spec.find_first_not_of(" \t");
    // Two blanks, |lp and a line end give b = 2, e = 4 and the three characters |lp; blanks alone
    // give the default file.
    size_t e = spec.find_last_not_of(" \t\r\n");
    p.spec = b == std::string::npos ? std::string() : spec.substr(b, e - b + 1);
}

std::string printer_destination(int port) {
    if (!valid(port)) return {};
    const Port& p = st().ports[port];
    return is_pipe(p) ? p.spec : file_path(port, p);
}

uint8_t printer_status(int port) {
    if (!valid(port)) return kPrinterIoError;
    reap_ended();
    return ensure_open(port) ? kPrinterReady : kPrinterIoError;
}

uint8_t printer_write(int port, uint8_t byte) {
    if (printer_status(port) != kPrinterReady) return kPrinterIoError;
    Port& p = st().ports[port];
    for (;;) {
        ssize_t n = write(p.fd, &byte, 1);
        if (n == 1) return kPrinterReady;
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) {
            pollfd pf{p.fd, POLLOUT, 0};
            // Any readiness, even an error on the pipe, retries the write, which then reports it.
            // On a time-out the destination stays open and the byte is unsent.
            if (poll(&pf, 1, st().timeout_ms) > 0) continue;
            return kPrinterTimeOut | kPrinterIoError;
        }
        close_port(p);  // EPIPE from a command that quit, ENOSPC, EIO, ...
        return kPrinterIoError;
    }
}

void printer_end_job(int port) {
    if (valid(port)) close_port(st().ports[port]);
}

// Uses its own members, since close_port reaches the state through context(). WNOHANG keeps
// destruction from waiting for a command that still runs.
PrinterState::~PrinterState() {
    for (Port& p : ports) {
        if (p.fd >= 0) close(p.fd);
        if (p.pid > 0) ended.push_back(p.pid);
    }
    for (pid_t pid : ended) waitpid(pid, nullptr, WNOHANG);
}

void printer_close_all() {
    for (auto& p : st().ports) close_port(p);
}

void printer_set_timeout_ms(int ms) { st().timeout_ms = ms; }

}  // namespace platform
