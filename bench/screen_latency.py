#!/usr/bin/env python3
"""Last byte to screen, CPU per MiB and key round trips of the real program
in tmux on a pty, beside tmux alone running cat, in the same run.

Every target runs in a tmux server of its own, in a pane of 80x25 on a
fresh pty line: each korvex binary given (COM1 is the line's pty, set to
the speed of the row with --line; 921600 and unpaced run at its highest
setting, 115200) and tmux alone, whose pane runs cat both ways (the line to
the pane, the pane's keys to the line). A control-mode client of each
server asks for the pane's text (capture-pane) without a process per look.

1. Last byte to screen: bursts are written into each line paced at the
   row's speed (10 bits a byte, in runs of about 1.3 ms of it, as a UART's
   FIFO hands them over; unpaced: one write), a pause of 0.25 s before each;
   the time runs from the write of a burst's last byte until its text (a
   mark unique to the burst, in its last bytes) is in capture-pane. Three
   kinds: 2 KB of text lines, one prompt line, a 20-line `ls -l` and its
   prompt; the rounds go through the targets in turn. Median and 90th
   percentile in ms.
2. CPU per MiB at 115200 bit/s in chunks of 14-16 bytes (text, ANSI art,
   VT102 editor traffic from bench/support/term_streams.h): the program's
   CPU time (all threads) and its tmux server's, per MiB received, and the
   bytes the program wrote to its terminal per byte received (the median of
   3 rounds through the targets in turn).
3. Key to line (tmux send-keys until the byte reaches the line's far end)
   and echo round trip (until the far end's answer to the key is on the
   pane), 20 keys each.
4. Unpaced throughput end to end: each stream (16 MiB) written as fast as
   the pane takes it, until its end mark is on the pane, in MB/s (the
   median of 5 rounds through the targets in turn).

  bench/screen_latency.py --korvex before=/path/old/korvex --korvex after=build/korvex
"""
import argparse, os, random, select, shutil, statistics, subprocess, sys, tempfile, threading, time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from rx_e2e import (new_line, per_thread, root, server_pid, start_pane, stop_server,  # noqa: E402
                    thread_stats, timed_stream, tmux, wait_text)

SPEEDS = [("9600", 9600), ("115200", 115200), ("921600", 921600), ("unpaced", 0)]
KINDS = ["2 KB burst", "prompt line", "20-line ls"]
STREAMS = [("text", "plain", "ansi"), ("ANSI art", "ansi_art", "ansi"), ("VT102", "vt102_editor", "vt102")]


def prepare(binary):
    """A fresh HOME holding the shipped files, after a first run that
    answered its questions: a colour monitor, COM1, a bulletin board (ANSI)."""
    work = tempfile.mkdtemp(prefix="korvex-lat-")
    for name in os.listdir(os.path.join(root, "data")):
        shutil.copy(os.path.join(root, "data", name), work)
    sock = f"kxlatprep{os.getpid()}"
    start_pane(sock, f"{binary} /s --com1=/dev/null-none", work, f"HOME='{work}'")
    keys = lambda *k: tmux(sock, "send-keys", "-t", sock, *k)
    ok = wait_text(sock, "(C)olor", 10)
    keys("-l", "c")
    keys("Enter")
    ok = ok and wait_text(sock, "Please Specify the modem COM port:", 10)
    keys("Enter")
    ok = ok and wait_text(sock, "What will you talk to", 10)
    keys("Down")
    keys("Enter")
    ok = ok and wait_text(sock, "Invalid COM port", 10)
    keys("Enter")
    keys("M-q")
    time.sleep(0.5)
    stop_server(sock)
    if not ok:
        sys.exit(f"{binary}: the first start did not go as expected")
    return work


class Control:
    """A control-mode client of a tmux server, for commands without a process each."""

    def __init__(self, sock):
        self.sock = sock
        self.p = subprocess.Popen(["tmux", "-L", sock, "-C", "attach", "-t", sock], stdin=subprocess.PIPE,
                                  stdout=subprocess.PIPE, bufsize=0)
        self.buf = b""
        self.cmd("refresh-client -f no-output")

    def line(self):
        while b"\n" not in self.buf:
            chunk = os.read(self.p.stdout.fileno(), 65536)
            if not chunk:
                raise RuntimeError("tmux control client ended")
            self.buf += chunk
        line, self.buf = self.buf.split(b"\n", 1)
        return line

    def cmd(self, command):
        """Runs a command; its output lines. Blocks of other commands (the
        attach) and notifications are passed over."""
        tag = f"kxsync{random.getrandbits(40)}"
        self.p.stdin.write(f"{command}\ndisplay-message -p {tag}\n".encode())
        out, block, mine = [], None, []
        while True:
            l = self.line()
            if l.startswith(b"%begin"):
                block = []
            elif l.startswith(b"%end") or l.startswith(b"%error"):
                if block is not None and block == [tag.encode()]:
                    return mine
                if block is not None:
                    mine = block
                block = None
            elif block is not None:
                block.append(l)

    def pane(self):
        return b"\n".join(self.cmd(f"capture-pane -p -t {self.sock}"))

    def close(self):
        try:
            self.p.stdin.close()
        except OSError:
            pass
        self.p.wait(timeout=5)


class Target:
    """One tmux server with its pane on a fresh line: a korvex binary, or
    tmux alone (binary None) running cat both ways."""

    def __init__(self, label, binary, work, baud, emulation="ansi"):
        self.label, self.binary = label, binary
        self.master, self.slave, path = new_line()
        self.sock = f"kxlat{os.getpid()}{label}".replace("=", "").replace("/", "")
        if binary:
            line = f" --line {min(baud or 115200, 115200)},8N1 --emulation={emulation}"
            self.pid = start_pane(self.sock, f"{binary} /s --com1={path}{line}", work, f"HOME='{work}'")
            ok = wait_text(self.sock, "Alt-H for help", 10)
        else:
            self.pid = start_pane(self.sock, f"sh -c 'stty raw -echo; stty raw -echo <{path}; cat {path} & exec cat >{path}'", "/")
            time.sleep(0.5)
            ok = True
        if not ok:
            stop_server(self.sock)
            sys.exit(f"{label}: no main screen")
        self.spid = server_pid(self.sock)
        self.ctl = Control(self.sock)
        self.got = b""
        self.lock = threading.Lock()
        self.stop = threading.Event()
        self.reader = threading.Thread(target=self.drain, daemon=True)
        self.reader.start()

    def drain(self):
        # What the pane sends to the line (keys, replies) must not fill the pty.
        while not self.stop.is_set():
            r, _, _ = select.select([self.master], [], [], 0.05)
            if r:
                try:
                    data = os.read(self.master, 65536)
                except OSError:
                    return
                with self.lock:
                    self.got = (self.got + data)[-4096:]

    def close(self):
        self.stop.set()
        self.reader.join()
        self.ctl.close()
        stop_server(self.sock)
        os.close(self.master)
        os.close(self.slave)


def write_paced(fd, data, baud):
    """Writes data as a line of baud bit/s hands it over (10 bits a byte),
    in runs of about 1.3 ms of it; baud 0: at once. Returns the time the
    last byte was written."""
    if baud == 0:
        view = memoryview(data)
        while view:
            view = view[os.write(fd, view):]
        return time.monotonic()
    bps = baud / 10
    chunk = max(1, round(bps * 0.0013))
    t0 = time.monotonic()
    pos = 0
    while pos < len(data):
        delay = t0 + pos / bps - time.monotonic()
        if delay > 0:
            time.sleep(delay)
        pos += os.write(fd, data[pos:pos + chunk])
    return time.monotonic()


def burst(kind, n, rng):
    """The bytes of burst n of a kind, and the mark in its last bytes."""
    mark = f"KX{n:05d}Q"
    prompt = f"\r\nuser@host:~/src {mark}$ ".encode()
    if kind == "prompt line":
        return prompt, mark
    if kind == "20-line ls":
        lines = b"".join(f"\r\n-rw-r--r-- 1 user user {rng.randrange(100, 99999):6d} Jan  4 05:{rng.randrange(60):02d}"
                         f" file_{rng.randrange(10**6):06d}.c".encode() for _ in range(20))
        return lines + prompt, mark
    text = b""
    while len(text) < 2048 - 40:
        text += b"\r\n" + bytes(rng.randrange(32, 127) for _ in range(rng.randrange(20, 79)))
    tail = f"\r\nend of output {mark}".encode()
    return text[:2048 - len(tail)] + tail, mark


def shown_after(target, mark, t_last, timeout=5):
    needle = mark.encode()
    end = t_last + timeout
    while time.monotonic() < end:
        if needle in target.ctl.pane():
            return (time.monotonic() - t_last) * 1000
    return None


def pct(xs, p):
    xs = sorted(xs)
    return xs[min(len(xs) - 1, int(round(p / 100 * (len(xs) - 1))))]


def latency_table(targets_of, bursts):
    labels = None
    rows = []
    for speed, baud in SPEEDS:
        targets = targets_of(baud)
        labels = [t.label for t in targets]
        rng = random.Random(7)
        samples = {(k, t.label): [] for k in KINDS for t in targets}
        n = 0
        for kind in KINDS:
            for _ in range(bursts):
                n += 1
                data, mark = burst(kind, n, rng)
                for t in targets:
                    time.sleep(0.25)
                    ms = shown_after(t, mark, write_paced(t.master, data, baud))
                    samples[(kind, t.label)].append(ms if ms is not None else float("inf"))
        for t in targets:
            t.close()
        for kind in KINDS:
            row = f"| {speed} | {kind} |"
            for label in labels:
                xs = samples[(kind, label)]
                row += f" {statistics.median(xs):.1f} / {pct(xs, 90):.1f} |"
            rows.append(row)
            print(row, flush=True)
    return labels, rows


def schedstat_seconds(pid):
    return sum(ns for ns, _ in thread_stats(pid).values()) / 1e9


def wchar(pid):
    with open(f"/proc/{pid}/io") as f:
        for line in f:
            if line.startswith("wchar"):
                return int(line.split()[1])
    return 0


def paced_cpu(target, data, chunks=(14, 15, 16), bps=11520):
    """CPU seconds per MiB of the program and of its tmux server, and the
    program's bytes to its terminal per byte received."""
    time.sleep(0.5)
    st0 = thread_stats(target.pid)
    s0 = schedstat_seconds(target.spid)
    w0 = wchar(target.pid) if target.binary else 0
    t0 = time.monotonic()
    pos = n = 0
    while pos < len(data):
        size = chunks[n % len(chunks)]
        delay = t0 + pos / bps - time.monotonic()
        if delay > 0:
            time.sleep(delay)
        os.write(target.master, data[pos:pos + size])
        pos += size
        n += 1
    time.sleep(0.5)
    elapsed = time.monotonic() - t0
    st1 = thread_stats(target.pid)
    s1 = schedstat_seconds(target.spid)
    w1 = wchar(target.pid) if target.binary else 0
    mib = len(data) / (1 << 20)
    cpu = per_thread(target.pid, st0, st1, elapsed)[0] if target.binary else None
    return (cpu / mib if cpu is not None else None), (s1 - s0) / mib, (w1 - w0) / len(data)


def key_times(target, keys):
    """Key to line and echo round trip in ms, for `keys` keys."""
    to_line, echo = [], []
    for i in range(keys):
        time.sleep(0.1)
        with target.lock:
            target.got = b""
        t0 = time.monotonic()
        target.ctl.cmd(f"send-keys -t {target.sock} -l x")
        end = t0 + 5
        while time.monotonic() < end:
            with target.lock:
                if b"x" in target.got:
                    break
            time.sleep(0.0002)
        t1 = time.monotonic()
        mark = f"E{i:04d}K"
        os.write(target.master, f"x\r\n{mark}".encode())
        ms = shown_after(target, mark, t1)
        to_line.append((t1 - t0) * 1000)
        echo.append((time.monotonic() - t0) * 1000 if ms is not None else float("inf"))
    return to_line, echo


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--korvex", action="append", default=[], help="LABEL=PATH (repeatable)")
    ap.add_argument("--bursts", type=int, default=20)
    ap.add_argument("--paced-kib", type=int, default=256)
    ap.add_argument("--keys", type=int, default=20)
    ap.add_argument("--cpu-rounds", type=int, default=3, help="paced rounds (the median is shown)")
    ap.add_argument("--streams", default=os.path.join(root, "build", "bench", "term_streams"))
    ap.add_argument("--mib", type=float, default=16)
    ap.add_argument("--rounds", type=int, default=5, help="throughput rounds (the median is shown)")
    ap.add_argument("--only", default="latency,cpu,keys,throughput")
    args = ap.parse_args()
    binaries = [(l, os.path.abspath(b)) for l, b in (k.split("=", 1) for k in args.korvex)] or \
        [("korvex", os.path.join(root, "build", "korvex"))]
    works = {}

    for label, binary in binaries:
        works[label] = prepare(binary)

    def targets_of(baud, emulation="ansi"):
        ts = [Target("tmux-alone", None, None, baud)]
        for label, binary in binaries:
            ts.append(Target(label, binary, works[label], baud, emulation))
        return ts

    only = args.only.split(",")
    if "latency" in only:
        names = ["tmux alone"] + [l for l, _ in binaries]
        print(f"## Last byte to screen, ms (median / 90th percentile of {args.bursts} bursts)\n")
        print("| speed | burst |" + "".join(f" {n} |" for n in names))
        print("|---|---|" + "---|" * len(names), flush=True)
        latency_table(targets_of, args.bursts)

    if "cpu" in only:
        kib = args.paced_kib * 1024
        print(f"\n## Paced at 115200 bit/s in chunks of 14-16 bytes, {args.paced_kib} KiB a stream: CPU s per MiB"
              f" (median of {args.cpu_rounds} rounds)\n")
        print("| stream | tmux alone: tmux |" + "".join(f" {l}: program | {l}: tmux | {l}: bytes out per byte in |"
                                                        for l, _ in binaries))
        print("|---|---|" + "---|---|---|" * len(binaries), flush=True)
        for title, name, emulation in STREAMS:
            data = subprocess.run([args.streams, name, str(kib)], capture_output=True, check=True).stdout
            figures = {}
            for _ in range(args.cpu_rounds):
                for t in targets_of(115200, emulation):
                    figures.setdefault(t.label, []).append(paced_cpu(t, data))
                    t.close()
            row = f"| {title} |"
            for runs in figures.values():
                med = lambda k: statistics.median(r[k] for r in runs)
                row += f" {med(1):.3f} |" if runs[0][0] is None else f" {med(0):.3f} | {med(1):.3f} | {med(2):.2f} |"
            print(row, flush=True)

    if "keys" in only:
        print(f"\n## Keys, ms (median / 90th percentile of {args.keys})\n")
        print("| target | key to line | echo round trip |")
        print("|---|---|---|", flush=True)
        for t in targets_of(115200):
            to_line, echo = key_times(t, args.keys)
            t.close()
            print(f"| {t.label} | {statistics.median(to_line):.2f} / {pct(to_line, 90):.2f} |"
                  f" {statistics.median(echo):.2f} / {pct(echo, 90):.2f} |", flush=True)
    if "throughput" in only:
        size = int(args.mib * (1 << 20))
        print(f"\n## Unpaced, {args.mib:g} MiB a stream, end to end: MB/s (1e6 bytes/s), median of {args.rounds} rounds\n")
        print("| stream | tmux alone |" + "".join(f" {l} |" for l, _ in binaries))
        print("|---|---|" + "---|" * len(binaries), flush=True)
        for title, name, emulation in STREAMS:
            data = subprocess.run([args.streams, name, str(size)], capture_output=True, check=True).stdout
            rates = {}
            for _ in range(args.rounds):
                for t in targets_of(0, emulation):
                    secs = timed_stream(t.sock, t.master, data)
                    t.close()
                    rates.setdefault(t.label, []).append(len(data) / secs / 1e6 if secs else 0.0)
            print(f"| {title} |" + "".join(f" {statistics.median(r):.1f} |" for r in rates.values()), flush=True)
    for work in works.values():
        shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
