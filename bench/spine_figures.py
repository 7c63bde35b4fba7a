#!/usr/bin/env python3
"""Start-up time to the first drawn screen and idle CPU of the real program.

Runs build/korvex on a pseudo-terminal of 80x25 (its console), with another
pty as its serial line, in a fresh directory holding the shipped files.
"""
import fcntl, os, pty, select, shutil, struct, sys, tempfile, termios, time

root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
binary = os.path.join(root, "build", "korvex")


def read_until(fd, needle, timeout):
    buf = b""
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        r, _, _ = select.select([fd], [], [], 0.05)
        if r:
            try:
                buf += os.read(fd, 65536)
            except OSError:
                break
            if needle in buf:
                return True, buf
    return False, buf


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    ticks = os.sysconf("SC_CLK_TCK")
    return (int(fields[11]) + int(fields[12])) / ticks


def start_program(work, com1):
    """Starts the program in work (its HOME) on an 80x25 pty console with
    COM1 as given; returns its pid and the console's master."""
    pid, con = pty.fork()
    if pid == 0:
        os.chdir(work)
        os.environ["TERM"] = "xterm-256color"
        os.environ["HOME"] = work
        os.execv(binary, [binary, "/s", "--com1=" + com1])
    fcntl.ioctl(con, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
    return pid, con


def fresh_work(prefix):
    """A new directory holding the shipped files, for the program's HOME."""
    work = tempfile.mkdtemp(prefix=prefix)
    for name in os.listdir(os.path.join(root, "data")):
        shutil.copy(os.path.join(root, "data", name), work)
    return work


def answer_first_run(con):
    """Answers a first run's questions: a colour monitor, the modem on COM1,
    plain text on the line."""
    read_until(con, b"(C)olor", 10)
    os.write(con, b"c\r")
    read_until(con, b"COM port", 10)
    os.write(con, b"\r")
    read_until(con, b"talk to on this port", 10)
    os.write(con, b"\x1b[B\x1b[B\r")


def main():
    work = fresh_work("korvex-bench-")
    line_master, line_slave = pty.openpty()
    line_path = os.ttyname(line_slave)
    samples = []
    for run in range(5):
        t0 = time.monotonic()
        pid, con = start_program(work, line_path)
        if run == 0:
            # The first run asks for the monitor and the modem port; the
            # timed runs that follow start from the saved setup.
            answer_first_run(con)
            ok, _ = read_until(con, b"Alt-H for help", 10)
        else:
            ok, _ = read_until(con, b"19200-8-N-1", 10)
        t1 = time.monotonic()
        if not ok:
            print("program did not draw its screen", file=sys.stderr)
            os.kill(pid, 9)
            return 1
        samples.append(t1 - t0)
        if run == 4:
            c0 = cpu_seconds(pid)
            w0 = time.monotonic()
            end = w0 + 10
            while time.monotonic() < end:  # keep draining the console
                read_until(con, b"\0never", 0.5)
            c1 = cpu_seconds(pid)
            w1 = time.monotonic()
            print(f"idle CPU over {w1 - w0:.1f} s: {100 * (c1 - c0) / (w1 - w0):.3f}% of one core")
        os.write(con, b"\x1bq")  # Alt-Q
        read_until(con, b"\0never", 1)
        os.write(con, b"\x1bn")  # the line has carrier: No to hanging up
        read_until(con, b"\0never", 1)
        try:
            os.waitpid(pid, 0)
        except ChildProcessError:
            pass
        os.close(con)
    samples = sorted(samples[1:])  # the first run waited for its questions
    print(f"start-up to the first drawn screen: median {1000 * samples[len(samples) // 2]:.1f} ms "
          f"(min {1000 * samples[0]:.1f}, max {1000 * samples[-1]:.1f}, {len(samples)} runs)")
    shutil.rmtree(work)
    return 0


if __name__ == "__main__":
    sys.exit(main())
