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
// what happened (a file transfer holds three of them: hold_end_signals).
// SIGTSTP restores the terminal, stops the process and arms the restore
// again when it is continued.
#pragma once

#include <termios.h>

#include <string>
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

// While held (a file transfer runs), SIGTERM, SIGHUP and SIGUSR1 do not
// end the process at once: the first of them is kept (held_end_signal) and
// wakes the program's wait, the transfer ends as cancelled through its
// normal end, and the program then ends by that signal (end_by_signal).
// Another of them meanwhile ends the process at once, as each does while
// not held.
void hold_end_signals(bool on);
int held_end_signal();  // the signal kept, 0 when none
// A line for standard error when the process ends by the held signal (the
// screen is gone then): what the transfer it cancelled left behind.
void say_at_signal_end(const std::string& text);
// Restores the terminal if the restore is still armed, writes the lines
// said for it to standard error, and ends the process by sig with its
// default action, so the exit status tells.
[[noreturn]] void end_by_signal(int sig);

}  // namespace platform
