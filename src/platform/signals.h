// Putting the terminal back when the program dies or is suspended.
//
// The console back end arms the restore with the bytes that leave
// full-screen mode and the terminal settings it found; a termination or
// crash signal, or the end of the process, then writes those bytes and
// restores the settings before the process goes. Termination signals
// (SIGTERM, SIGHUP, SIGINT, SIGQUIT: in raw mode Ctrl-C is a key, so these
// come only from outside) and crash signals (SIGSEGV, SIGABRT, SIGBUS,
// SIGFPE, SIGILL) and every other signal whose default action ends the
// process (SIGUSR1, SIGUSR2, SIGALRM, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF,
// SIGIO, SIGSYS, SIGTRAP, SIGPWR, SIGSTKFLT, the real-time signals) are
// re-raised with their default action afterwards, so the exit status tells
// what happened. SIGTSTP restores the terminal, stops the process and arms
// the restore again when it is continued.
#pragma once

#include <termios.h>

#include <string_view>

namespace platform {

// Installs the handlers and the exit hook; later calls do nothing. Install
// before the console starts: ncurses then leaves these signals alone.
void install_terminal_restore();

// What the restore does: writes `bytes` (at most 1 KB kept) to fd and sets
// the terminal settings `tio` on tty_fd. Disarm once the terminal is back.
void terminal_restore_arm(int fd, std::string_view bytes, int tty_fd, const termios& tio);
void terminal_restore_disarm();

// Runs the restore once if armed; async-signal-safe.
void terminal_restore_now();

// Writes to a pipe or socket whose reader has gone fail with EPIPE instead
// of ending the process. Children get SIGPIPE's default back before exec.
void ignore_broken_pipe();

}  // namespace platform
