#!/usr/bin/env python3
"""The real program against far ends that misbehave, on 127.0.0.1.

Memory: for each telnet option storm (DO TTYPE with SB TTYPE SEND, DO and
DONT NAWS) on each line that speaks telnet (a telnet: line, the built-in
modem dialling out, the built-in modem answering a caller), the program's
resident set (VmRSS) over the run beside the same storm from a far end that
reads everything: the most and the last figure, and the difference. The
storming end has a 4 KB receive buffer and never reads. Goal: equal within
1 MB.

Keyboard: for each flood of terminal queries (ESC[6n, ESC[c, ESC[5n, ENQ
with an answer-back, VT52's ESC Z) over a raw TCP line, from a host that
never reads (4 KB receive buffer) and from one that reads, and for a plain
data flood, the time from Alt-H to the help window on the screen (tmux
capture-pane, so a few milliseconds of polling are included); the median of
several tries. Goal: under 50 ms, as under the plain flood.

  bench/hostile_figures.py [--korvex build/korvex] [--seconds 30] [--tries 5]
"""
import argparse, os, shutil, socket, statistics, sys, threading, time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import rx_e2e  # noqa: E402  (the tmux helpers and the first start)

IAC, SB, SE, DO, DONT = 255, 250, 240, 253, 254
TTYPE, NAWS = 24, 31
STORMS = [("TTYPE", bytes([IAC, DO, TTYPE, IAC, SB, TTYPE, 1, IAC, SE])),
          ("NAWS", bytes([IAC, DO, NAWS, IAC, DONT, NAWS]))]
QUERIES = [("ESC[6n VT102", b"\x1b[6n", 4), ("ESC[6n VT100", b"\x1b[6n", 2), ("ESC[c VT102", b"\x1b[c", 4),
           ("ESC[5n VT102", b"\x1b[5n", 4), ("ENQ VT102", b"\x05", 4), ("ESC Z VT52", b"\x1bZ", 3),
           ("ESC, then ENQ for ever, VT102", b"\x05", 4, b"\x1b"), ("ESC after ESC, VT102", b"\x1b", 4),
           ("plain data", b"The quick brown fox jumps over the lazy dog. 0123456789\r\n", 4)]
ANSWERBACK_OFFSET = 320
HELP_TEXT = "ABC's of Korvex"


class Storm:
    """Sends pattern again and again on one connection, as a host (listens)
    or a caller (connects); never reads unless reads is set."""

    def __init__(self, pattern, reads, port=None, first=b""):
        self.pattern, self.reads, self.first = pattern * max(1, 65536 // len(pattern)), reads, first
        self.stop = threading.Event()
        self.sock = None
        if port is None:
            self.listener = socket.socket()
            self.listener.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
            self.listener.bind(("127.0.0.1", 0))
            self.listener.listen(1)
            self.port = self.listener.getsockname()[1]
        else:
            self.listener, self.port = None, port
        self.thread = threading.Thread(target=self.run, daemon=True)
        self.thread.start()

    def run(self):
        import select
        if self.listener:
            self.listener.settimeout(30)
            try:
                self.sock, _ = self.listener.accept()
            except OSError:
                return
        else:
            s = socket.socket()
            s.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
            for _ in range(100):
                try:
                    s.connect(("127.0.0.1", self.port))
                    break
                except OSError:
                    time.sleep(0.05)
            self.sock = s
        if self.first:
            self.sock.sendall(self.first)
        self.sock.setblocking(False)
        view = memoryview(self.pattern)
        at = 0
        while not self.stop.is_set():
            r, w, _ = select.select([self.sock] if self.reads else [], [self.sock], [], 0.1)
            try:
                if r and not self.sock.recv(65536):
                    return
                if w:
                    at = (at + self.sock.send(view[at:])) % len(self.pattern)
            except BlockingIOError:
                pass
            except OSError:
                return

    def close(self):
        self.stop.set()
        self.thread.join(5)
        for s in (self.sock, self.listener):
            if s:
                s.close()


def rss_kb(pid):
    try:
        with open(f"/proc/{pid}/status") as f:
            for line in f:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1])
    except OSError:
        return 0
    return 0


def korvex_pid(sock):
    # The pane runs korvex itself (exec), so the pane's pid is the program's.
    return int(rx_e2e.tmux(sock, "display-message", "-p", "-t", sock, "#{pane_pid}").strip())


def storm_rss(binary, work, line, pattern, reads, seconds):
    """The most and the last VmRSS (kB) over `seconds` of the storm."""
    sock = f"kxhs{os.getpid()}"
    storm = None
    if line == "telnet":
        storm = Storm(pattern, reads)
        spec = f"telnet:127.0.0.1:{storm.port}"
    elif line == "modem dial":
        storm = Storm(pattern, reads)
        spec = "modem"
    else:
        probe = socket.socket()
        probe.bind(("127.0.0.1", 0))
        port = probe.getsockname()[1]
        probe.close()
        spec = f"modem:listen=127.0.0.1:{port}"
    pid = rx_e2e.start_pane(sock, f"{binary} /s --com1={spec}", work, f"HOME='{work}'")
    if not rx_e2e.wait_text(sock, "Alt-H for help", 10):
        rx_e2e.stop_server(sock)
        sys.exit(f"{binary}: no main screen on {spec}")
    pid = korvex_pid(sock)
    if line == "modem dial":
        rx_e2e.tmux(sock, "send-keys", "-t", sock, "-l", f"ATDT127.0.0.1:{storm.port}")
        rx_e2e.tmux(sock, "send-keys", "-t", sock, "Enter")
    elif line == "modem answer":
        rx_e2e.tmux(sock, "send-keys", "-t", sock, "-l", "ATS0=1")
        rx_e2e.tmux(sock, "send-keys", "-t", sock, "Enter")
        rx_e2e.wait_text(sock, "OK", 5)
        storm = Storm(pattern, reads, port)
    most = last = 0
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        last = rss_kb(pid)
        most = max(most, last)
        time.sleep(0.1)
    storm.close()
    time.sleep(1)
    after = rss_kb(pid)
    rx_e2e.stop_server(sock)
    return most, last, after


def help_delay(binary, work, pattern, reads, tries, first=b""):
    """Milliseconds from Alt-H to the help index on the pane, each try."""
    storm = Storm(pattern, reads, first=first)
    sock = f"kxhk{os.getpid()}"
    rx_e2e.start_pane(sock, f"{binary} /s --com1=tcp:127.0.0.1:{storm.port}", work, f"HOME='{work}'")
    delays = []
    if rx_e2e.wait_text(sock, "Alt-H", 10):
        time.sleep(1)  # the flood is under way
        for _ in range(tries):
            t0 = time.monotonic()
            rx_e2e.tmux(sock, "send-keys", "-t", sock, "M-h")
            if not rx_e2e.wait_text(sock, HELP_TEXT, 120, every=0.002):
                break
            delays.append((time.monotonic() - t0) * 1000)
            rx_e2e.tmux(sock, "send-keys", "-t", sock, "Escape")
            end = time.monotonic() + 120
            while HELP_TEXT in rx_e2e.pane_text(sock) and time.monotonic() < end:
                time.sleep(0.01)
            time.sleep(0.3)
    storm.close()
    rx_e2e.stop_server(sock)
    return delays


def with_answerback(work):
    path = os.path.join(work, "kxsetup.dat")
    with open(path, "r+b") as f:
        f.seek(ANSWERBACK_OFFSET)
        f.write(b"KORVEX ANSWERBACK\0")


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--korvex", default=os.path.join(rx_e2e.root, "build", "korvex"))
    ap.add_argument("--seconds", type=float, default=30)
    ap.add_argument("--tries", type=int, default=5)
    ap.add_argument("--only", choices=["memory", "keys"], default=None)
    args = ap.parse_args()
    binary = os.path.abspath(args.korvex)
    works = {}

    def work_for(emulation):
        if emulation not in works:
            works[emulation] = rx_e2e.prepare(binary, emulation)
            with_answerback(works[emulation])
        return works[emulation]

    if args.only != "keys":
        print(f"## Memory over {args.seconds:g} s of a telnet option storm (VmRSS, MB)\n")
        print("| line | storm | far end never reads: most / last / after | far end reads: most / last / after"
              " | difference of the most |")
        print("|---|---|---|---|---|")
        for line in ("telnet", "modem dial", "modem answer"):
            for name, pattern in STORMS:
                hostile = storm_rss(binary, work_for(1), line, pattern, False, args.seconds)
                reading = storm_rss(binary, work_for(1), line, pattern, True, args.seconds)
                mb = lambda t: " / ".join(f"{v / 1024:.1f}" for v in t)
                print(f"| {line} | {name} | {mb(hostile)} | {mb(reading)} | {(hostile[0] - reading[0]) / 1024:+.2f} |",
                      flush=True)
    if args.only != "memory":
        print(f"\n## Alt-H to the help window under a flood on a raw TCP line (ms, median of {args.tries})\n")
        print("| flood | host never reads | host reads |")
        print("|---|---|---|")
        for name, pattern, emulation, *first in QUERIES:
            row = f"| {name} |"
            for reads in (False, True):
                d = help_delay(binary, work_for(emulation), pattern, reads, args.tries, first[0] if first else b"")
                row += f" {statistics.median(d):.0f} (max {max(d):.0f}) |" if len(d) == args.tries else \
                    f" {len(d)} of {args.tries} shown |"
            print(row, flush=True)
    for work in works.values():
        shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
