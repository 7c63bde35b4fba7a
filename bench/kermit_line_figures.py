#!/usr/bin/env python3
"""Kermit sending as a user gets it: the real program, driven through its
menus in tmux, sends a file to C-Kermit over a paced line (tools/kermit_line:
ten bits a byte at the line speed, the pty or socket buffer playing the
transmit buffer), and C-Kermit sends the same file to C-Kermit on the same
kind of line in the same run.

Each row: efficiency (file bytes / (seconds from the first file header to
the last byte x baud / 10)), bytes on the line towards the receiver and
back, and ours over C-Kermit's. C-Kermit sends with "set prefixing all",
the encoding our sender uses, so the bytes differ only by what the
protocol adds; packet length 90, block check 3.

  bench/kermit_line_figures.py [--korvex PATH] [--build DIR] [--only 9600,tcp40] [--receive] [--defaults]

With --receive the program receives from C-Kermit instead (and C-Kermit
receives from C-Kermit beside it): the bytes back are then the ACKs.

The lines: a pty at 9600, 19200 and 115200 baud, and a TCP connection at
115200 with 20 ms each way (40 ms round trip); windows 4 and 31.

With --defaults every Kermit is left at its defaults (binary files aside):
C-Kermit's long packets, window and cautious prefixing (streaming where it
made the TCP connection itself), the program's own offers from an empty
korvex.conf (long packets, cautious prefixing, streaming on TCP); one row
a line. The "busy" column is the share of the line time in which the data's
direction carried bytes for our side: 1.0 is the bound what goes on the
line (its framing and encoding) leaves.
"""
import argparse, os, random, shutil, subprocess, sys, tempfile, time

root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

LINES = [  # name, baud, one-way delay ms, tcp, file size
    ("9600", 9600, 0, False, 24 * 1024),
    ("19200", 19200, 0, False, 48 * 1024),
    ("115200", 115200, 0, False, 256 * 1024),
    ("tcp40", 115200, 20, True, 192 * 1024),
]


def file_data(n, seed=7):
    rng = random.Random(seed)
    b = bytearray(rng.getrandbits(8) for _ in range(n))
    for i in range(0, max(n - 300, 0), 5000):  # runs, for repeat compression
        b[i:i + 200] = bytes([b[i]]) * 200
    return bytes(b)


DEFAULTS = False


def ck_script(path, window, action, host=None):
    lines = ["set delay 0", "set transfer mode manual", "set file scan off", "set file type binary"]
    if not DEFAULTS:
        lines += ["set streaming off", "set reliable off", "set receive packet-length 90",
                  "set send packet-length 90", f"set window {window}", "set block-check 3",
                  "set prefixing all"]
    if host:
        lines += ["set tcp nodelay on", f"set host {host} /raw-socket", "set flow none"]
    lines += [action, "exit"]
    with open(path, "w") as f:
        f.write("\n".join(lines) + "\n")


class Tmux:
    def __init__(self, command, cwd, env):
        self.name = f"kxbench{os.getpid()}_{time.monotonic_ns()}"
        inner = f"cd '{cwd}' && {env} exec {command}"
        self.run("new-session", "-d", "-s", self.name, "-x", "80", "-y", "25", "-e", "TERM=xterm-256color",
                 inner)

    def run(self, *args):
        return subprocess.run(["tmux", "-L", self.name, "-f", "/dev/null", *args], capture_output=True,
                              text=True).stdout

    def keys(self, *k):
        self.run("send-keys", "-t", self.name, *k)

    def text(self, s):
        self.run("send-keys", "-t", self.name, "-l", s)

    def screen(self):
        return self.run("capture-pane", "-p", "-t", self.name)

    def wait_for(self, text, timeout=10):
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            if text in self.screen():
                return True
            time.sleep(0.05)
        return False

    def kill(self):
        self.run("kill-server")


def start_line(tool, baud, delay, tcp, cwd, window, far_sends):
    """The line, with C-Kermit on its far end receiving (or sending data.bin)."""
    ck_script(os.path.join(cwd, "far.ksc"), window, "send data.bin" if far_sends else "receive")
    args = [tool, "--baud", str(baud), "--delay-ms", str(delay)] + (["--tcp"] if tcp else [])
    p = subprocess.Popen(args + ["--", "kermit", "far.ksc", "-Y", "-q"], cwd=cwd, stdout=subprocess.PIPE,
                         text=True)
    kind, where = p.stdout.readline().split()
    return p, where


def finish_line(p, timeout):
    try:
        out, _ = p.communicate(timeout=timeout)
    except subprocess.TimeoutExpired:
        p.kill()
        out, _ = p.communicate()
        return None
    f = out.split()
    d = {f[i]: int(f[i + 1]) for i in range(0, len(f) - 1, 2)}
    return d


def prepare(korvex, work):
    for name in os.listdir(os.path.join(root, "data")):
        shutil.copy(os.path.join(root, "data", name), work)
    tm = Tmux(f"{korvex} /s --com1=/dev/null-none", work, f"HOME={work}")
    ok = tm.wait_for("(C)olor")
    tm.text("c")
    tm.keys("Enter")
    tm.wait_for("COM port")
    tm.keys("Enter")
    tm.wait_for("Invalid COM port")
    tm.keys("Enter")
    time.sleep(0.3)
    tm.keys("M-q")
    time.sleep(0.5)
    tm.kill()
    return ok


def row_ours(korvex, tool, line, window, data, receive):
    """The program sends DATA.BIN to C-Kermit, or receives data.bin from it."""
    name, baud, delay, tcp, _ = line
    work = tempfile.mkdtemp(prefix="kx-kline-")
    far = tempfile.mkdtemp(prefix="kx-kline-far-")
    try:
        if not prepare(korvex, work):
            return None
        with open(os.path.join(far if receive else work, "data.bin" if receive else "DATA.BIN"), "wb") as f:
            f.write(data)
        p, where = start_line(tool, baud, delay, tcp, far, window, receive)
        spec = (f"tcp:127.0.0.1:{where}" if tcp else where) + f"@{baud},8N1"
        tm = Tmux(f"{korvex} /s --com1={spec}", work, f"HOME={work}")
        try:
            if not tm.wait_for(f"{baud}-8-N-1"):
                return None
            tm.keys("M-f")
            if receive:
                tm.wait_for("Receive File")
                tm.text("r")
                tm.wait_for("SuperKermit")
                tm.text("k")
                tm.wait_for("Kermit Receive")
                tm.keys("Enter")
            else:
                tm.wait_for("Send File")
                tm.text("s")
                tm.wait_for("SuperKermit")
                tm.text("k")
                tm.wait_for("Kermit Send")
                tm.text("DATA.BIN")
                tm.keys("Enter")
            d = finish_line(p, 600)
            if receive:
                tm.wait_for("Finished", 10)
                time.sleep(0.5)
            got_path = os.path.join(far, "data.bin")
            if receive:  # a name its sender capitalised is stored in small letters
                got_path = os.path.join(work, "data.bin")
                if not os.path.exists(got_path):
                    got_path = os.path.join(work, "DATA.BIN")
            if d is not None:
                d["intact"] = d.get("rc") == 0 and os.path.exists(got_path) and open(got_path, "rb").read() == data
            tm.keys("Enter")
            time.sleep(0.3)
            tm.keys("M-q")
            time.sleep(0.3)
            return d
        finally:
            tm.kill()
    finally:
        shutil.rmtree(work, ignore_errors=True)
        shutil.rmtree(far, ignore_errors=True)


def row_ckermit(tool, line, window, data, receive):
    """C-Kermit on the near end in the program's place."""
    name, baud, delay, tcp, _ = line
    near = tempfile.mkdtemp(prefix="kx-kline-near-")
    far = tempfile.mkdtemp(prefix="kx-kline-far-")
    try:
        with open(os.path.join(far if receive else near, "data.bin"), "wb") as f:
            f.write(data)
        p, where = start_line(tool, baud, delay, tcp, far, window, receive)
        action = "receive" if receive else "send data.bin"
        if tcp:
            ck_script(os.path.join(near, "near.ksc"), window, action, host=f"127.0.0.1 {where}")
            s = subprocess.Popen(["kermit", "near.ksc", "-Y", "-q"], cwd=near, stdin=subprocess.DEVNULL,
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
        else:
            ck_script(os.path.join(near, "near.ksc"), window, action)
            fd = os.open(where, os.O_RDWR | os.O_NOCTTY)
            # The line as its controlling terminal, as for a Kermit started on it.
            s = subprocess.Popen(["kermit", "near.ksc", "-Y", "-q"], cwd=near, stdin=fd, stdout=fd,
                                 stderr=subprocess.DEVNULL, start_new_session=True,
                                 preexec_fn=lambda: os.close(os.open(where, os.O_RDWR)))
            os.close(fd)
        d = finish_line(p, 600)
        try:
            s.wait(timeout=10)
        except subprocess.TimeoutExpired:
            s.kill()
        if d is not None:
            path = os.path.join(near if receive else far, "data.bin")
            d["intact"] = os.path.exists(path) and open(path, "rb").read() == data
        return d
    finally:
        shutil.rmtree(near, ignore_errors=True)
        shutil.rmtree(far, ignore_errors=True)


def eff(d, n, baud):
    if not d or not d.get("line_us"):
        return 0.0
    return n / (d["line_us"] / 1e6 * baud / 10)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--korvex", default=os.path.join(root, "build", "korvex"))
    ap.add_argument("--build", default=os.path.join(root, "build"))
    ap.add_argument("--only", default="", help="comma-separated line names (9600,19200,115200,tcp40)")
    ap.add_argument("--windows", default="4,31")
    ap.add_argument("--receive", action="store_true",
                    help="the program receives from C-Kermit (the bytes back are its ACKs)")
    ap.add_argument("--scale", type=float, default=1.0, help="file sizes times this")
    ap.add_argument("--defaults", action="store_true", help="every Kermit at its defaults (one row a line)")
    a = ap.parse_args()
    global DEFAULTS
    DEFAULTS = a.defaults
    if a.defaults:
        a.windows = "0"
    a.korvex = os.path.abspath(a.korvex)
    tool = os.path.join(a.build, "tools", "kermit_line")
    only = set(filter(None, a.only.split(",")))
    way = "receives from" if a.receive else "sends to"
    print(f"korvex ({a.korvex}) {way} C-Kermit; C-Kermit to C-Kermit beside it")
    print("| line | window | file | ours eff | C-Kermit eff | ratio | ours bytes data/ACKs | "
          "C-Kermit bytes data/ACKs | data ratio | ACK ratio | busy | intact |")
    print("|---|---|---|---|---|---|---|---|---|---|---|---|")
    for line in LINES:
        if only and line[0] not in only:
            continue
        data = file_data(int(line[4] * a.scale))
        for w in [int(x) for x in a.windows.split(",")]:  # 0: the defaults
            t0 = time.monotonic()
            ours = row_ours(a.korvex, tool, line, w, data, a.receive) or {}
            ck = row_ckermit(tool, line, w, data, a.receive) or {}
            eo, ec = eff(ours, len(data), line[1]), eff(ck, len(data), line[1])
            # bytes_out: towards the far end; the data goes back when the far end sends.
            key_data, key_ack = ("bytes_back", "bytes_out") if a.receive else ("bytes_out", "bytes_back")
            do, dc = ours.get(key_data, 0), ck.get(key_data, 0)
            ao, ac = ours.get(key_ack, 0), ck.get(key_ack, 0)
            intact = f"{'yes' if ours.get('intact') else 'NO'}/{'yes' if ck.get('intact') else 'NO'}"
            busy = eff(ours, do, line[1])
            wname = "default" if w == 0 else w
            print(f"| {line[0]} | {wname} | {len(data)} | {eo:.3f} | {ec:.3f} | {eo / ec if ec else 0:.3f} | "
                  f"{do}/{ao} | {dc}/{ac} | {do / dc if dc else 0:.3f} | {ao / ac if ac else 0:.3f} | {busy:.3f} | "
                  f"{intact} |", flush=True)
            print(f"  ({time.monotonic() - t0:.0f} s)", file=sys.stderr, flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
