#!/usr/bin/env python3
"""Receive speed of the real program on a pty line, beside tmux alone.

For each stream (text, ANSI art, VT102 editor traffic; bench/support/
term_streams.h makes them; and the recorded xterm-256color sessions of
tests/term/recordings one after another, in VT102 and in Xterm) and each
korvex binary given (a binary without the Xterm emulation skips its rows), the program runs in
a tmux pane of 80x25 with a pty as its COM1; the stream is written into the
line as fast as the program takes it, followed by an end mark, and the time
runs until the mark is on the pane. tmux alone gets the same bytes through
the same kind of pty, read by cat in a pane of the same size.

Then the line is paced at 115200 bit/s (10 bits a byte), the bytes arriving
as a UART with a FIFO hands them over (chunks of 14, 15 and 16 bytes), and
one byte at a time; the figures are the program's CPU time (all threads,
from each thread's schedstat, in nanoseconds) per MiB received, the main
thread's wake-ups per chunk, and each thread's CPU milliseconds and
wake-ups (voluntary context switches) per second of the run: the main
thread, and the others (the line's reader) together.

  bench/rx_e2e.py --korvex before=/path/old/korvex --korvex after=build/korvex
"""
import argparse, fcntl, os, pty, shutil, subprocess, sys, tempfile, threading, time

root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
MARK = b"KXENDMARK"
STREAMS = [("plain", 0), ("ansi_art", 0), ("vt102_editor", 4), ("vt102_editor", 6),
           ("xterm_sessions", 4), ("xterm_sessions", 6)]  # stream, emulation
EMULATION_NAMES = {0: "ANSI", 4: "VT102", 6: "Xterm"}
RECORDINGS = ["vim.rec", "less.rec", "man.rec", "top.rec", "ls_color.rec", "git_log_graph.rec",
              "status.rec", "vim_quit.rec"]


def xterm_sessions(size):
    one = b"".join(open(os.path.join(root, "tests", "term", "recordings", n), "rb").read() for n in RECORDINGS)
    return (one * (size // len(one) + 1))[:size]


def has_xterm(binary):
    with open(binary, "rb") as f:
        return b"xterm-256color" in f.read()
EMULATION_OFFSET, VT102_OFFSET = 286, 318  # in kxsetup.dat


def tmux(sock, *args, check=True):
    return subprocess.run(["tmux", "-L", sock, "-f", "/dev/null", *args], capture_output=True,
                          text=True, check=check).stdout


def pane_text(sock):
    return tmux(sock, "capture-pane", "-p", "-t", sock, check=False)


def wait_text(sock, needle, timeout, every=0.01):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        if needle in pane_text(sock):
            return True
        time.sleep(every)
    return False


def start_pane(sock, command, cwd, env=""):
    inner = f"cd '{cwd}' && {env} exec {command}"
    for attempt in range(50):  # the last server may still be going away
        r = subprocess.run(["tmux", "-L", sock, "-f", "/dev/null", "new-session", "-d", "-s", sock, "-x", "80",
                            "-y", "25", "-e", "TERM=xterm-256color", inner], capture_output=True, text=True)
        if r.returncode == 0:
            break
        time.sleep(0.1)
    else:
        sys.exit(f"tmux: {r.stderr.strip()}")
    for attempt in range(50):
        r = subprocess.run(["tmux", "-L", sock, "display-message", "-p", "-t", sock, "#{pane_pid}"],
                           capture_output=True, text=True)
        if r.returncode == 0 and r.stdout.strip():
            return int(r.stdout.strip())
        time.sleep(0.1)
    sys.exit(f"tmux: the pane of {command} went away: {r.stderr.strip()}")


def stop_server(sock):
    tmux(sock, "kill-server", check=False)
    for _ in range(50):
        if subprocess.run(["tmux", "-L", sock, "has-session"], capture_output=True).returncode != 0:
            return
        time.sleep(0.1)


def cpu_seconds(pid):
    total = 0.0
    ticks = os.sysconf("SC_CLK_TCK")
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    total += (int(fields[11]) + int(fields[12])) / ticks
    return total


def server_pid(sock):
    return int(tmux(sock, "display-message", "-p", "-t", sock, "#{pid}").strip())


def thread_wakes(pid, tid):
    try:
        with open(f"/proc/{pid}/task/{tid}/status") as f:
            for line in f:
                if line.startswith("voluntary_ctxt_switches"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


def wakes(pid):
    """The main thread's wake-ups (sleeps ended), and those of all threads."""
    return thread_wakes(pid, pid), sum(thread_wakes(pid, t) for t in os.listdir(f"/proc/{pid}/task"))


def thread_stats(pid):
    """Each thread's nanoseconds on a CPU and wake-ups, by thread id."""
    out = {}
    for tid in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{tid}/schedstat") as f:
                ns = int(f.read().split()[0])
        except OSError:
            continue
        out[int(tid)] = (ns, thread_wakes(pid, tid))
    return out


def per_thread(pid, before, after, seconds):
    """CPU seconds of all threads, and (ms/s, wakes/s) of the main thread
    and of the other threads together, between two thread_stats."""
    main = [0, 0]
    others = [0, 0]
    for tid, (ns, w) in after.items():
        ns0, w0 = before.get(tid, (0, 0))
        side = main if tid == pid else others
        side[0] += ns - ns0
        side[1] += w - w0
    rate = lambda side: (side[0] / 1e6 / seconds, side[1] / seconds)
    return (main[0] + others[0]) / 1e9, rate(main), rate(others)


def new_line():
    master, slave = pty.openpty()
    os.set_blocking(master, True)
    return master, slave, os.ttyname(slave)


def drain_replies(master, stop):
    # What the program sends back (nothing, or a reply) must not fill the pty.
    while not stop.is_set():
        try:
            import select
            r, _, _ = select.select([master], [], [], 0.05)
            if r:
                os.read(master, 65536)
        except OSError:
            return


def prepare(binary, emulation):
    work = tempfile.mkdtemp(prefix="korvex-rx-")
    for name in os.listdir(os.path.join(root, "data")):
        shutil.copy(os.path.join(root, "data", name), work)
    sock = f"kxrx{os.getpid()}"
    start_pane(sock, f"{binary} /s --com1=/dev/null-none", work, f"HOME='{work}'")
    ok = wait_text(sock, "(C)olor", 10)
    tmux(sock, "send-keys", "-t", sock, "-l", "c")
    tmux(sock, "send-keys", "-t", sock, "Enter")
    ok = ok and wait_text(sock, "Please Specify the modem COM port:", 10)
    tmux(sock, "send-keys", "-t", sock, "Enter")
    # What is on the line: plain text, which leaves the emulation to the
    # setup file written below (the other answers name it in korvex.conf).
    ok = ok and wait_text(sock, "What Is on the Line?", 10)
    tmux(sock, "send-keys", "-t", sock, "Down", "Down", "Enter")
    ok = ok and wait_text(sock, "Invalid COM port", 10)
    tmux(sock, "send-keys", "-t", sock, "Enter")
    tmux(sock, "send-keys", "-t", sock, "M-q")
    time.sleep(0.5)
    stop_server(sock)
    if not ok:
        sys.exit(f"{binary}: the first start did not go as expected")
    path = os.path.join(work, "kxsetup.dat")
    with open(path, "r+b") as f:
        f.seek(EMULATION_OFFSET)
        f.write(emulation.to_bytes(2, "little"))
        f.seek(VT102_OFFSET)
        f.write((1 if emulation == 4 else 0).to_bytes(2, "little"))
    return work


def write_all(fd, data):
    view = memoryview(data)
    while view:
        n = os.write(fd, view[:65536])
        view = view[n:]


def timed_stream(sock, master, data):
    """Writes data and the end mark; seconds until the mark is shown."""
    t0 = time.monotonic()
    write_all(master, data + b"\x1b[0m\r\n" + MARK + b"\r\n")
    if not wait_text(sock, MARK.decode(), 300, every=0.005):
        return None
    return time.monotonic() - t0


def run_korvex(binary, work, data):
    master, slave, path = new_line()
    sock = f"kxrx{os.getpid()}"
    pid = start_pane(sock, f"{binary} /s --com1={path}", work, f"HOME='{work}'")
    stop = threading.Event()
    drainer = threading.Thread(target=drain_replies, args=(master, stop), daemon=True)
    drainer.start()
    if not wait_text(sock, "Alt-H for help", 10):
        stop_server(sock)
        sys.exit(f"{binary}: no main screen")
    spid = server_pid(sock)
    c0, s0 = cpu_seconds(pid), cpu_seconds(spid)
    secs = timed_stream(sock, master, data)
    c1, s1 = cpu_seconds(pid), cpu_seconds(spid)
    stop.set()
    stop_server(sock)
    os.close(master)
    os.close(slave)
    return secs, c1 - c0, s1 - s0


def run_tmux_alone(data):
    master, slave, path = new_line()
    sock = f"kxrx{os.getpid()}"
    start_pane(sock, f"sh -c 'stty raw -echo <{path}; exec cat {path}'", "/")
    time.sleep(0.5)
    spid = server_pid(sock)
    s0 = cpu_seconds(spid)
    secs = timed_stream(sock, master, data)
    s1 = cpu_seconds(spid)
    stop_server(sock)
    os.close(master)
    os.close(slave)
    return secs, s1 - s0


def paced(binary, work, data, chunks, bps=11520):
    """Paced delivery: CPU seconds per MiB and main-thread wakes per chunk."""
    master, slave, path = new_line()
    sock = f"kxrx{os.getpid()}"
    pid = start_pane(sock, f"{binary} /s --com1={path}", work, f"HOME='{work}'")
    stop = threading.Event()
    threading.Thread(target=drain_replies, args=(master, stop), daemon=True).start()
    if not wait_text(sock, "Alt-H for help", 10):
        stop_server(sock)
        sys.exit(f"{binary}: no main screen")
    time.sleep(0.5)
    (w0, a0), st0 = wakes(pid), thread_stats(pid)
    t0 = time.monotonic()
    pos = n = 0
    while pos < len(data):
        size = chunks[n % len(chunks)]
        due = t0 + pos / bps
        delay = due - time.monotonic()
        if delay > 0:
            time.sleep(delay)
        os.write(master, data[pos:pos + size])
        pos += size
        n += 1
    time.sleep(0.5)
    elapsed = time.monotonic() - t0
    (w1, a1), st1 = wakes(pid), thread_stats(pid)
    stop.set()
    stop_server(sock)
    os.close(master)
    os.close(slave)
    mib = len(data) / (1 << 20)
    cpu, main, others = per_thread(pid, st0, st1, elapsed)
    return cpu / mib, (w1 - w0) / n, (a1 - a0) / n, len(data) / elapsed, main, others


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--korvex", action="append", default=[], help="LABEL=PATH (repeatable)")
    ap.add_argument("--mib", type=float, default=16)
    ap.add_argument("--paced-kib", type=int, default=256)
    ap.add_argument("--streams", default=os.path.join(root, "build", "bench", "term_streams"))
    args = ap.parse_args()
    binaries = [[l, os.path.abspath(b)] for l, b in (k.split("=", 1) for k in args.korvex)] or [["korvex", os.path.join(root, "build", "korvex")]]
    size = int(args.mib * (1 << 20))
    streams = {name: xterm_sessions(size) if name == "xterm_sessions" else
               subprocess.run([args.streams, name, str(size)], capture_output=True, check=True).stdout
               for name, _ in STREAMS}

    print(f"## Through the real program on a pty, {args.mib:g} MiB per stream (MB/s = 1e6 bytes/s)\n")
    head = "| stream | tmux alone MB/s |" + "".join(f" {l} MB/s | {l} / tmux | {l} CPU s |" for l, _ in binaries)
    print(head)
    print("|" + "---|" * (head.count("|") - 1))
    works = {}
    for name, emulation in STREAMS:
        data = streams[name]
        t_secs, _ = run_tmux_alone(data)
        t_rate = len(data) / t_secs / 1e6
        row = f"| {name} {EMULATION_NAMES[emulation]} | {t_rate:.1f} |"
        for label, binary in binaries:
            if emulation == 6 and not has_xterm(binary):
                row += " - | - | - |"
                continue
            work = works.setdefault((label, emulation), prepare(binary, emulation))
            secs, cpu, _ = run_korvex(binary, work, data)
            if secs is None:
                row += " no end mark | - | - |"
                continue
            rate = len(data) / secs / 1e6
            row += f" {rate:.1f} | {rate / t_rate:.2f} | {cpu:.2f} |"
        print(row, flush=True)

    kib = args.paced_kib * 1024
    text = streams["plain"][:kib]
    print(f"\n## Paced at 115200 bit/s, {args.paced_kib} KiB of text (ANSI)\n")
    print("| delivery | binary | CPU s per MiB | main-thread wakes per chunk | all threads' wakes per chunk"
          " | delivered B/s | main ms/s | main wakes/s | reader ms/s | reader wakes/s |")
    print("|---|---|---|---|---|---|---|---|---|---|")
    for mode, chunks in (("chunks of 14-16", [14, 15, 16]), ("byte at a time", [1])):
        for label, binary in binaries:
            cpu, main_wakes, all_wakes, rate, main, others = paced(binary, works[(label, 0)], text, chunks)
            print(f"| {mode} | {label} | {cpu:.3f} | {main_wakes:.3f} | {all_wakes:.3f} | {rate:.0f} |"
                  f" {main[0]:.2f} | {main[1]:.1f} | {others[0]:.2f} | {others[1]:.1f} |", flush=True)
    for work in works.values():
        shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
