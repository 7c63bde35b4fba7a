#!/usr/bin/env python3
"""Host mode in the real program: from a caller's connect to the first byte
of the welcome text.

Runs build/korvex /m on a pseudo-terminal of 80x25 with COM1 the built-in
modem listening on a loopback port, passwords off and a HOSTMSG.TXT in its
directory. Each of ten callers connects (a plain TCP socket; the modem's
telnet options are read past), times the first byte of the welcome text,
and hangs up. Host mode's own waits before the welcome are 50 ticks after
the connect (2746.4 ms) and the alert's two gaps (240 ms); the figure is
what the program adds to them.
"""
import os, pty, select, socket, statistics, sys, time, fcntl, struct, termios

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from spine_figures import answer_first_run, binary, fresh_work, read_until  # noqa: E402

OWN_WAITS_MS = 50 / 18.2065 * 1000 + 2 * 120
WELCOME = b"Welcome to the benchmark board"


def free_port():
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    port = s.getsockname()[1]
    s.close()
    return port


def one_call(port):
    """Seconds from connect to the welcome's first byte; None when the call
    was turned away (the last one still hanging up)."""
    s = socket.socket()
    s.connect(("127.0.0.1", port))
    t0 = time.monotonic()
    buf = b""
    end = t0 + 15
    first = None
    while time.monotonic() < end:
        r, _, _ = select.select([s], [], [], 0.05)
        if not r:
            continue
        chunk = s.recv(4096)
        if not chunk:
            break
        now = time.monotonic()
        # Telnet's option bytes come first; the text is what follows them.
        if first is None and any(b >= 32 and b < 127 for b in chunk.replace(b"\xff", b"")):
            text = bytes(b for b in chunk if 32 <= b < 127)
            if WELCOME[:1] in text:
                first = now
        buf += chunk
        if WELCOME in buf:
            break
    s.close()
    if WELCOME not in buf or first is None:
        return None
    return first - t0


def main():
    work = fresh_work("korvex-host-bench-")
    with open(os.path.join(work, "HOSTMSG.TXT"), "w") as f:
        f.write(WELCOME.decode() + "\nsecond line\n")
    port = free_port()
    pid, con = pty.fork()
    if pid == 0:
        os.chdir(work)
        os.environ["TERM"] = "xterm-256color"
        os.environ["HOME"] = work
        os.execv(binary, [binary, "/s", "/m", f"--com1=modem:listen={port}"])
    fcntl.ioctl(con, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
    answer_first_run(con)
    ok, _ = read_until(con, b"Waiting for ca", 20)
    if not ok:
        print("host mode did not start", file=sys.stderr)
        return 1
    times = []
    while len(times) < 10:
        t = one_call(port)
        if t is None:
            time.sleep(0.5)
            continue
        times.append(t * 1000)
        read_until(con, b"Waiting for ca", 20)
        time.sleep(1.0)
    os.write(con, b"\x1bm")  # Alt-M
    time.sleep(0.5)
    os.write(con, b"\x1bq")  # Alt-Q
    time.sleep(0.5)
    os.kill(pid, 15)
    os.waitpid(pid, 0)
    med = statistics.median(times)
    print(f"connect to welcome: median {med:.1f} ms, min {min(times):.1f}, max {max(times):.1f} "
          f"over {len(times)} calls")
    print(f"host mode's own waits {OWN_WAITS_MS:.1f} ms; the program adds {med - OWN_WAITS_MS:.1f} ms (median)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
