#!/usr/bin/env python3
"""CPU use of the real program while it waits on a silent modem (plain
dialing and the Smart Mode window), and how long a busy line takes to be
redialed.

Runs build/korvex on a pseudo-terminal of 80x25 (its console), with another
pty as its serial line whose far end this script plays as the modem, in a
fresh directory holding the shipped files.
"""
import os, pty, select, shutil, sys, time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from spine_figures import answer_first_run, cpu_seconds, fresh_work, read_until, start_program  # noqa: E402


def drain(fds, seconds):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        r, _, _ = select.select(fds, [], [], 0.05)
        for fd in r:
            try:
                os.read(fd, 65536)
            except OSError:
                pass


def main():
    work = fresh_work("korvex-dial-bench-")
    line_master, line_slave = pty.openpty()
    line_path = os.ttyname(line_slave)
    # A first run answers the questions and leaves a setup file.
    pid, con = start_program(work, line_path)
    answer_first_run(con)
    read_until(con, b"Alt-H for help", 10)
    os.write(con, b"\x1bq")
    drain([con, line_master], 1)
    os.write(con, b"\x1bn")  # a pty has carrier: No to hanging up
    drain([con, line_master], 1)
    os.waitpid(pid, 0)
    os.close(con)
    for smart in (False, True):
        with open(os.path.join(work, "kxsetup.dat"), "r+b") as f:
            f.seek(15)  # " Redial on busy "
            f.write(bytes([1 if smart else 0]))
        pid, con = start_program(work, line_path)
        read_until(con, b"19200-8-N-1", 10)
        drain([con, line_master], 0.5)
        os.write(con, b"\x1bd")  # Alt-D
        read_until(con, b"Dialer", 5)
        os.write(con, b"5551234\r")
        ok, _ = read_until(line_master, b"5551234\r", 5)
        drain([con, line_master], 1)
        c0, w0 = cpu_seconds(pid), time.monotonic()
        drain([con, line_master], 10)  # the modem says nothing
        c1, w1 = cpu_seconds(pid), time.monotonic()
        what = "Smart Mode window" if smart else "plain dialing"
        print(f"{what}, silent modem, over {w1 - w0:.1f} s: "
              f"{100 * (c1 - c0) / (w1 - w0):.3f}% of one core")
        if smart:
            gaps = []
            for _ in range(3):
                os.write(line_master, b"\r\nBUSY\r\n")
                t0 = time.monotonic()
                ok, _ = read_until(line_master, b"ATDT5551234\r", 10)
                if ok:
                    gaps.append(time.monotonic() - t0)
            print("BUSY to the next dial command: " +
                  ", ".join(f"{g:.2f} s" for g in gaps) + " (the init string, 2 s, the dial)")
        os.write(con, b"\x1b")  # Esc: hang up
        drain([con, line_master], 10)
        os.write(con, b"\x1bq")
        drain([con, line_master], 1)
        os.write(con, b"\x1bn")  # a pty has carrier: No to hanging up
        drain([con, line_master], 1)
        try:
            os.waitpid(pid, 0)
        except ChildProcessError:
            pass
        os.close(con)
    shutil.rmtree(work)
    return 0


if __name__ == "__main__":
    sys.exit(main())
