// The DOS Shell command: runs the user's command interpreter with the
// screen saved, then restores the screen and reopens the line.
#include <fcntl.h>
#include <sys/wait.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "settings/views.h"
#include "serial/com.h"
#include "ui/dlg_internal.h"
#include "ui/msg.h"
#include "ui/context.h"

namespace {

// Leaves full-screen mode, runs the program with no arguments (never through
// a shell command line, so the variable's value is only ever a program
// name), waits for it and returns to full-screen mode.
int run_child(const char* program) {
    platform::Console& con = platform::console();
    con.stop();
    std::fputs("Type EXIT to return to program.\n\n", stdout);
    std::fflush(stdout);
    int err = 0;
    int pipefd[2];
    if (pipe2(pipefd, O_CLOEXEC) != 0) {
        err = errno;
    } else {
        pid_t pid = fork();
        if (pid < 0) {
            err = errno;
        } else if (pid == 0) {
            close(pipefd[0]);
            signal(SIGPIPE, SIG_DFL);  // ignored by us, not by the shell's programs
            execl(program, program, static_cast<char*>(nullptr));
            int e = errno;
            [[maybe_unused]] ssize_t n = write(pipefd[1], &e, sizeof e);
            _exit(127);
        } else {
            close(pipefd[1]);
            int e = 0;
            if (read(pipefd[0], &e, sizeof e) == static_cast<ssize_t>(sizeof e)) err = e;
            close(pipefd[0]);
            int status = 0;
            while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
        }
    }
    con.start();
    platform::screen().mark_all_dirty();
    return err;
}


}  // namespace

ShellHooks& shell_hooks() {
    ShellHooks& h = ui::context().msg.shell;
    if (!h.run) h.run = run_child;
    return h;
}

void dos_shell() {
    const char* program = std::getenv("COMSPEC");
    if (!program || !*program) program = std::getenv("SHELL");
    if (!program || !*program) {
        msg_error("Cannot Load COMMAND.COM");
        return;
    }
    platform::console().mouse_hide();
    int mode = bios_get_mode();
    wn_region* saved = wn_grab(0, 0, platform::kCols, 25);
    uint8_t cs, ce;
    bios_get_cursor_shape(&cs, &ce);
    int cr, cc;
    bios_get_cursor(&cr, &cc);
    bios_scroll(0, 0, 24, 79, 0, 7);
    const char* banner = "Type EXIT to return to program.";
    for (int i = 0; banner[i]; ++i) bios_write_n(0, i, static_cast<uint8_t>(banner[i]), 7, 1);
    bios_set_cursor(2, 0);
    bios_show_cursor();

    int err = shell_hooks().run(program);

    if (bios_get_mode() != mode) bios_set_mode(mode);
    wn_restore(saved);
    bios_set_cursor(cr, cc);
    bios_set_cursor_shape(cs, ce);
    platform::console().mouse_show();
    if (err == ENOMEM)
        msg_error("Not Enough Memory to Load COMMAND.COM");
    else if (err != 0)
        msg_error("Cannot Load COMMAND.COM");
    // The shell may have used or reset the port.
    LineView l = line_view();
    com_reopen(l, l.xon_xoff, l.tx_timeout);
}
