#include "platform/signals.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstdio>
#include <cstring>

#include "platform/context.h"
#include "platform/idle.h"

namespace platform {
namespace {

constexpr size_t kMaxBytes = 1024;
// Every signal whose default action ends the process (the real-time ones
// are added at run time: SIGRTMIN is not a constant).
constexpr int kSignals[] = {SIGTERM, SIGHUP,  SIGINT,    SIGQUIT,   SIGSEGV, SIGABRT,
                            SIGBUS,  SIGFPE,  SIGILL,    SIGUSR1,   SIGUSR2, SIGALRM,
                            SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF,   SIGIO,   SIGSYS,
                            SIGTRAP, SIGPWR,  SIGSTKFLT};
// The ones a file transfer holds (hold_end_signals): the ways a user or the
// system asks a program to end, and SIGUSR1, which nothing here uses.
constexpr int kHeldSignals[] = {SIGTERM, SIGHUP, SIGUSR1};
// Room for the handler when the crash is a stack overflow.
constexpr size_t kAltStackSize = 64 * 1024;

struct Restore {
    char bytes[kMaxBytes];
    size_t len = 0;
    int fd = -1;
    int tty_fd = -1;
    termios tio{};
};

// What the handlers write and restore. A signal handler is given nothing
// and may call only async-signal-safe functions, so this is the process's
// state, not a context's: armed by the console back end, read by handlers.
Restore g_restore;
std::atomic<bool> g_armed{false};
std::atomic<bool> g_installed{false};
// Whether a transfer holds the end signals, and the one it keeps.
std::atomic<bool> g_hold{false};
std::atomic<int> g_held{0};

bool is_held_kind(int sig) {
    for (int s : kHeldSignals)
        if (s == sig) return true;
    return false;
}

// The terminal restored, then sig's default action, at once.
void restore_and_raise_default(int sig) {
    terminal_restore_now();
    struct sigaction dfl{};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    sigaction(sig, &dfl, nullptr);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    raise(sig);
}

void end_now(int sig) { restore_and_raise_default(sig); }

void on_signal(int sig) {
    int saved_errno = errno;
    terminal_restore_now();
    errno = saved_errno;
    // SA_RESETHAND put the default action back: raise it again. A crash
    // signal also comes back by itself when the faulting instruction re-runs.
    raise(sig);
}

// SIGTERM, SIGHUP, SIGUSR1: kept while a transfer holds them (the first
// one only), else as on_signal. Installed without SA_RESETHAND, so that a
// second one still comes here.
void on_end_signal(int sig) {
    int saved_errno = errno;
    int none = 0;
    if (g_hold.load() && g_held.compare_exchange_strong(none, sig)) {
        wake_from_signal();
        errno = saved_errno;
        return;
    }
    end_now(sig);
    errno = saved_errno;
}

void at_exit() { terminal_restore_now(); }

void install(int sig, void (*handler)(int), int flags) {
    struct sigaction old{};
    sigaction(sig, nullptr, &old);
    if (old.sa_handler == SIG_IGN) return;  // e.g. started under nohup
    struct sigaction sa{};
    sa.sa_handler = handler;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = flags;
    sigaction(sig, &sa, nullptr);
}

// Suspend (SIGTSTP) as full-screen programs do: the terminal goes back to
// how we found it, the process stops with the default action, and once
// continued the restore is armed again; the console back end's SIGCONT path
// takes the terminal back and redraws. The line stays open meanwhile.
void on_stop(int sig) {
    int saved_errno = errno;
    bool armed = g_armed.load();
    restore_and_raise_default(sig);  // stops here until SIGCONT
    // In an orphaned process group the kernel discards the stop: continue
    // as if continued, so the console takes the terminal back either way.
    raise(SIGCONT);
    struct sigaction again{};
    again.sa_handler = on_stop;
    sigemptyset(&again.sa_mask);
    again.sa_flags = SA_RESTART | SA_ONSTACK;
    sigaction(sig, &again, nullptr);
    if (armed) g_armed.store(true);
    errno = saved_errno;
}

}  // namespace

void terminal_restore_now() {
    if (!g_armed.exchange(false)) return;
    const char* p = g_restore.bytes;
    size_t left = g_restore.len;
    while (left > 0) {
        ssize_t n = write(g_restore.fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        p += n;
        left -= static_cast<size_t>(n);
    }
    if (g_restore.tty_fd >= 0) tcsetattr(g_restore.tty_fd, TCSADRAIN, &g_restore.tio);
}

void terminal_restore_arm(int fd, std::string_view bytes, int tty_fd, const termios& tio) {
    g_armed = false;
    g_restore.len = std::min(bytes.size(), kMaxBytes);
    std::memcpy(g_restore.bytes, bytes.data(), g_restore.len);
    g_restore.fd = fd;
    g_restore.tty_fd = tty_fd;
    g_restore.tio = tio;
    g_armed = true;
}

void terminal_restore_disarm() { g_armed = false; }

void install_terminal_restore() {
    if (g_installed.exchange(true)) return;
    static char* alt_stack = static_cast<char*>(std::malloc(kAltStackSize));
    if (alt_stack) {
        stack_t ss{};
        ss.ss_sp = alt_stack;
        ss.ss_size = kAltStackSize;
        sigaltstack(&ss, nullptr);
    }
    for (int sig : kSignals) {
        if (is_held_kind(sig)) install(sig, on_end_signal, SA_ONSTACK);
        else install(sig, on_signal, SA_RESETHAND | SA_ONSTACK);
    }
    for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) install(sig, on_signal, SA_RESETHAND | SA_ONSTACK);
    install(SIGTSTP, on_stop, SA_RESTART | SA_ONSTACK);
    std::atexit(at_exit);
}

void ignore_broken_pipe() { signal(SIGPIPE, SIG_IGN); }

void hold_end_signals(bool on) { g_hold.store(on); }

int held_end_signal() { return g_held.load(); }

void say_at_signal_end(const std::string& text) { context().signal_end_notes.push_back(text); }

void end_by_signal(int sig) {
    terminal_restore_now();
    if (detail::current_context)
        for (const std::string& line : context().signal_end_notes) std::fprintf(stderr, "korvex: %s\n", line.c_str());
    std::fflush(stderr);
    end_now(sig);
    std::_Exit(128 + sig);  // the signal was ignored from the start (nohup)
}

}  // namespace platform
