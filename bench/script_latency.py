#!/usr/bin/env python3
"""How soon a script's OUT follows the text its IN waited for, through the
real program on a pty.

Runs build/korvex on a pseudo-terminal of 80x25 (its console), with another
pty as its serial line whose far end this script plays as the host, in a
fresh directory holding the shipped files. Connect > Run Script... starts a
script that waits for a text with IN (or reads it a character at a time
with IN INSTRING and looks with IF, emptying INSTRING at each match) and
answers with OUT, round after round. Each round the host writes the text
but its last byte, lets the program take that, then writes the last byte;
the figure is the time from that write to the first byte of
the answer read back on the pty. The line's own delay is the same
measurement against `cat` echoing on the slave in raw mode (a pty's round
trip through another process).

  bench/script_latency.py [--rounds 2000] [--korvex build/korvex]
"""
import argparse, os, pty, random, select, subprocess, sys, threading, time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import spine_figures  # noqa: E402
from spine_figures import answer_first_run, fresh_work, read_until, start_program  # noqa: E402

PING, PONG = b"KXPING", b"KXPONG"
SCRIPTS = {
    "IN then OUT": 'loop:\r\nIN "KXPING" 20\r\nOUT "KXPONG"\r\nGOTO loop:\r\n',
    "IN INSTRING, IF, OUT": 'loop:\r\nIN INSTRING\r\nIF INSTRING="KXPING" GOTO pong:\r\nGOTO loop:\r\n'
                            'pong:\r\nOUT "KXPONG"\r\nCLEARSTRING\r\nGOTO loop:\r\n',
}


def drain_forever(fd, stop):
    while not stop.is_set():
        r, _, _ = select.select([fd], [], [], 0.05)
        if r:
            try:
                os.read(fd, 65536)
            except OSError:
                return


def read_exact_until(fd, needle, timeout):
    """Blocks until needle is read; the monotonic ns when its first byte came."""
    buf = b""
    first_ns = None
    end = time.monotonic() + timeout
    while needle not in buf:
        left = end - time.monotonic()
        if left <= 0:
            return None
        r, _, _ = select.select([fd], [], [], left)
        if not r:
            continue
        chunk = os.read(fd, 4096)
        now = time.monotonic_ns()
        if first_ns is None and needle[:1] in chunk:
            first_ns = now
        buf += chunk
        if first_ns is None and needle[:1] in buf:
            first_ns = now
    return first_ns


def rounds_against(master, rounds, gap_ms):
    """The far end's rounds: each a text but its last byte, a pause, the last
    byte timed to the answer's first byte. Microseconds, one a round."""
    out = []
    rnd = random.Random(24)
    for i in range(rounds):
        os.write(master, b"round %d " % i + PING[:-1])
        time.sleep(0.002)  # the program has taken all but the last byte
        t0 = time.monotonic_ns()
        os.write(master, PING[-1:])
        t1 = read_exact_until(master, PONG, 5)
        if t1 is None:
            raise RuntimeError(f"no answer in round {i}")
        out.append((t1 - t0) / 1000)
        time.sleep(rnd.uniform(0, gap_ms) / 1000)
    return out


def figures(us):
    s = sorted(us)
    pick = lambda q: s[min(len(s) - 1, int(q * len(s)))]
    return pick(0.5), pick(0.99), s[-1]


def line_delay(rounds, gap_ms):
    """The pty's round trip through cat echoing in raw mode."""
    master, slave = pty.openpty()
    path = os.ttyname(slave)
    cat = subprocess.Popen(["sh", "-c", f"stty raw -echo <{path}; exec cat <{path} >{path}"])
    time.sleep(0.3)
    try:
        out = []
        rnd = random.Random(24)
        for i in range(rounds):
            t0 = time.monotonic_ns()
            os.write(master, b"K")
            t1 = read_exact_until(master, b"K", 5)
            out.append((t1 - t0) / 1000)
            time.sleep(rnd.uniform(0, gap_ms) / 1000)
        return out
    finally:
        cat.kill()
        cat.wait()
        os.close(master)
        os.close(slave)


def through_program(script, rounds, gap_ms):
    work = fresh_work("korvex-script-latency-")
    with open(os.path.join(work, "latency.srp"), "wb") as f:
        f.write(script.encode())
    master, slave = pty.openpty()
    path = os.ttyname(slave)
    pid, con = start_program(work, path)
    answer_first_run(con)
    ok, _ = read_until(con, b"Alt-H for help", 10)
    if not ok:
        raise RuntimeError("no main screen")
    read_until(con, b"\0never", 0.5)
    while select.select([master], [], [], 0.1)[0]:  # what the program sent at start
        os.read(master, 65536)
    os.write(con, b"\x1bc")  # Alt-C: Connect
    read_until(con, b"Run Script", 5)
    os.write(con, b"r")
    read_until(con, b"File Name", 5)
    os.write(con, b"latency.srp\r")
    stop = threading.Event()
    drainer = threading.Thread(target=drain_forever, args=(con, stop), daemon=True)
    drainer.start()
    time.sleep(0.3)
    try:
        return rounds_against(master, rounds, gap_ms)
    finally:
        stop.set()
        drainer.join()
        os.kill(pid, 9)
        os.waitpid(pid, 0)
        os.close(con)
        os.close(master)
        os.close(slave)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--rounds", type=int, default=2000)
    ap.add_argument("--gap-ms", type=float, default=3, help="a random pause of up to this between rounds")
    ap.add_argument("--korvex", default=spine_figures.binary)
    args = ap.parse_args()
    spine_figures.binary = os.path.abspath(args.korvex)

    base = figures(line_delay(args.rounds, args.gap_ms))
    print(f"## From the matched text's last byte to the OUT's first byte, {args.rounds} rounds (us)\n")
    print("| through | median | p99 | max | median beyond the line | p99 beyond the line |")
    print("|---|---|---|---|---|---|")
    print(f"| the line alone (cat on the pty) | {base[0]:.0f} | {base[1]:.0f} | {base[2]:.0f} | - | - |")
    for name, script in SCRIPTS.items():
        f = figures(through_program(script, args.rounds, args.gap_ms))
        print(f"| {name} | {f[0]:.0f} | {f[1]:.0f} | {f[2]:.0f} | {f[0] - base[0]:.0f} | {f[1] - base[1]:.0f} |",
              flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
