#!/usr/bin/env python3
"""Start-up to a ready screen on a pty line: the time from exec to the menu
bar and to the status line's "Alt-H for help", and what reached the line's
far end before the first key.

Runs the real program (build/korvex, or the binary given as the first
argument) on an 80x25 pty console with another pty as COM1 (a shell would be
there), in a fresh directory holding the shipped files; the first run
answers the first-run questions, the timed runs start from its setup.

    bench/startup_ready.py [BINARY] [RUNS] [--modem]

With --modem the port is marked as having a modem (COM1.modem = yes in
korvex.conf), so the init string goes out at each start.
"""
import os, pty, sys, time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from spine_figures import binary as default_binary, fresh_work, read_until  # noqa: E402
import spine_figures  # noqa: E402


def answer_questions(con):
    """A colour monitor, COM1, and (where asked) plain text on the line;
    true once the status line shows."""
    read_until(con, b"(C)olor", 10)
    os.write(con, b"c\r")
    read_until(con, b"COM port", 10)
    os.write(con, b"\r")
    ok, buf = read_until(con, b"talk to on this port", 2)
    if not ok:
        return b"Alt-H for help" in buf or read_until(con, b"Alt-H for help", 10)[0]
    os.write(con, b"\x1b[B\x1b[B\r")
    return read_until(con, b"Alt-H for help", 10)[0]


def drain(fd, seconds):
    got = b""
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        ok, buf = read_until(fd, b"\0never", 0.05)
        got += buf
    return got


def main():
    args = [a for a in sys.argv[1:] if a != "--modem"]
    modem = len(args) < len(sys.argv) - 1
    binary = os.path.abspath(args[0]) if args else default_binary
    runs = int(args[1]) if len(args) > 1 else 9
    spine_figures.binary = binary
    work = fresh_work("korvex-ready-")
    if modem:
        with open(os.path.join(work, "korvex.conf"), "w") as f:
            f.write("COM1.modem = yes\n")
    line_master, line_slave = pty.openpty()
    line_path = os.ttyname(line_slave)
    bar, status, sent = [], [], b""
    for run in range(runs + 1):
        t0 = time.monotonic()
        pid, con = spine_figures.start_program(work, line_path)
        if run == 0:
            ok = answer_questions(con)
        else:
            ok, buf = read_until(con, b"File", 10)
            t_bar = time.monotonic()
            if ok and b"Alt-H for help" not in buf:
                ok, _ = read_until(con, b"Alt-H for help", 10)
            t_status = time.monotonic()
            bar.append(t_bar - t0)
            status.append(t_status - t0)
        if not ok:
            print(f"program did not draw its screen (run {run})", file=sys.stderr)
            os.kill(pid, 9)
            return 1
        # What the line's far end got before any key.
        line_got = drain(line_master, 0.4)
        if run > 0:
            sent += line_got
        os.write(con, b"\x1bq")  # Alt-Q
        read_until(con, b"\0never", 0.5)
        if os.waitpid(pid, os.WNOHANG) == (0, 0):
            os.write(con, b"\x1bn")  # the hang-up question, where it is asked: No
            os.waitpid(pid, 0)
        os.close(con)

    def figure(name, samples):
        s = sorted(samples)
        print(f"{name}: median {1000 * s[len(s) // 2]:.1f} ms "
              f"(min {1000 * s[0]:.1f}, max {1000 * s[-1]:.1f}, {len(s)} runs)")

    print(binary + (" (COM1 marked as a modem)" if modem else ""))
    figure("exec to the menu bar", bar)
    figure("exec to the status line", status)
    print(f"bytes on the line before the first key, over {runs} starts: {len(sent)}"
          + (f" ({sent[:40]!r}...)" if sent else ""))
    return 0


if __name__ == "__main__":
    sys.exit(main())
