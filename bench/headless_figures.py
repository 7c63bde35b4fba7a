#!/usr/bin/env python3
"""The headless run against cat and against the full screen.

Throughput: the same text stream (bench/support/term_streams.h, "plain")
is written as fast as it is taken into a pty whose slave is read by
`cat` (raw mode, to a pipe this script reads), then by
`korvex --headless --com1=SLAVE` (its standard output the same kind of
pipe), each until the end mark has come out of the pipe; the runs
alternate, --rounds times, and the median of each is shown with the
ratio.

CPU per MiB: the line paced at 115200 bit/s (11520 bytes a second) in
UART-sized chunks of 14, 15 and 16 bytes, as bench/rx_e2e.py paces it:
the CPU time of all the program's threads per MiB received, headless
(standard output to a pipe that is drained) and the full-screen program
in a tmux pane of 80x25 (rx_e2e.paced), the same setup file (ANSI).

  bench/headless_figures.py [--korvex build/korvex] [--mib 64] [--paced-kib 256]
"""
import argparse, os, select, shutil, statistics, subprocess, sys, threading, time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import rx_e2e  # noqa: E402

MARK = rx_e2e.MARK


def read_until_mark(fd, stop_at):
    """Reads the pipe until the mark; the bytes read."""
    got = 0
    tail = b""
    while True:
        r, _, _ = select.select([fd], [], [], 30)
        if not r:
            return None
        chunk = os.read(fd, 1 << 20)
        if not chunk:
            return None
        got += len(chunk)
        tail = (tail + chunk)[-64:]
        if MARK in tail:
            return got


def timed_reader(command, path, data, env=None, cwd=None):
    """Starts command (reading the pty slave at path, writing a pipe), writes
    data and the mark into the master, and times until the mark is read."""
    master, slave = os.openpty()
    name = os.ttyname(slave)
    rfd, wfd = os.pipe()
    argv = [a.replace("SLAVE", name) for a in command]
    proc = subprocess.Popen(argv, stdout=wfd, stdin=subprocess.DEVNULL, env=env, cwd=cwd)
    os.close(wfd)
    time.sleep(0.5)  # started and reading
    stop = threading.Event()
    threading.Thread(target=rx_e2e.drain_replies, args=(master, stop), daemon=True).start()
    t0 = time.monotonic()
    writer = threading.Thread(target=rx_e2e.write_all, args=(master, data + b"\r\n" + MARK + b"\r\n"))
    writer.start()
    got = read_until_mark(rfd, MARK)
    secs = time.monotonic() - t0
    writer.join()
    stop.set()
    proc.terminate()
    proc.wait()
    os.close(rfd)
    os.close(master)
    os.close(slave)
    return None if got is None else secs


def paced_headless(binary, work, data, chunks, bps=11520):
    master, slave = os.openpty()
    name = os.ttyname(slave)
    rfd, wfd = os.pipe()
    env = dict(os.environ, HOME=work)
    proc = subprocess.Popen([binary, "--headless", f"--com1={name}"], stdout=wfd, stdin=subprocess.DEVNULL,
                            env=env, cwd=work)
    os.close(wfd)
    stop = threading.Event()
    threading.Thread(target=rx_e2e.drain_replies, args=(master, stop), daemon=True).start()

    def drain_out():
        while os.read(rfd, 1 << 16):
            pass
    threading.Thread(target=drain_out, daemon=True).start()
    time.sleep(0.5)
    pid = proc.pid
    st0 = rx_e2e.thread_stats(pid)
    t0 = time.monotonic()
    pos = n = 0
    while pos < len(data):
        size = chunks[n % len(chunks)]
        delay = t0 + pos / bps - time.monotonic()
        if delay > 0:
            time.sleep(delay)
        os.write(master, data[pos:pos + size])
        pos += size
        n += 1
    time.sleep(0.5)
    elapsed = time.monotonic() - t0
    st1 = rx_e2e.thread_stats(pid)
    stop.set()
    proc.terminate()
    proc.wait()
    os.close(master)
    os.close(slave)
    cpu, main, others = rx_e2e.per_thread(pid, st0, st1, elapsed)
    return cpu / (len(data) / (1 << 20)), main, others


def prepare(binary):
    """A data directory with a setup file (the first run's answers: colour,
    COM1, plain text), so that nothing is asked; the emulation then set to
    ANSI as rx_e2e sets it."""
    import tempfile
    work = tempfile.mkdtemp(prefix="korvex-hl-")
    for name in os.listdir(os.path.join(rx_e2e.root, "data")):
        shutil.copy(os.path.join(rx_e2e.root, "data", name), work)
    sock = f"kxhl{os.getpid()}"
    rx_e2e.start_pane(sock, f"{binary} /s --com1=/dev/null-none", work, f"HOME='{work}'")
    keys = lambda *k: rx_e2e.tmux(sock, "send-keys", "-t", sock, *k)
    ok = rx_e2e.wait_text(sock, "(C)olor", 10)
    keys("-l", "c")
    keys("Enter")
    ok = ok and rx_e2e.wait_text(sock, "Please Specify the modem COM port:", 10)
    keys("Enter")
    end = time.monotonic() + 10
    while ok and time.monotonic() < end:
        text = rx_e2e.pane_text(sock)
        if "What will you talk to on this port?" in text:
            keys("Down")
            keys("Down")
            keys("Enter")
        elif "Invalid COM port" in text:
            keys("Enter")
        elif os.path.exists(os.path.join(work, "kxsetup.dat")) and "(C)olor" not in text and "Specify" not in text:
            break
        time.sleep(0.2)
    time.sleep(0.3)
    keys("M-q")
    time.sleep(0.5)
    rx_e2e.stop_server(sock)
    path = os.path.join(work, "kxsetup.dat")
    if not os.path.exists(path):
        sys.exit(f"{binary}: the first start did not go as expected")
    with open(path, "r+b") as f:
        f.seek(rx_e2e.EMULATION_OFFSET)
        f.write((0).to_bytes(2, "little"))
    return work


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--korvex", default=os.path.join(rx_e2e.root, "build", "korvex"))
    ap.add_argument("--mib", type=float, default=64)
    ap.add_argument("--rounds", type=int, default=5)
    ap.add_argument("--paced-kib", type=int, default=256)
    ap.add_argument("--streams", default=os.path.join(rx_e2e.root, "build", "bench", "term_streams"))
    args = ap.parse_args()
    binary = os.path.abspath(args.korvex)
    size = int(args.mib * (1 << 20))
    data = subprocess.run([args.streams, "plain", str(size)], capture_output=True, check=True).stdout
    work = prepare(binary)
    env = dict(os.environ, HOME=work)

    cat = ["sh", "-c", "stty raw -echo <SLAVE; exec cat SLAVE"]
    kx = [binary, "--headless", "--com1=SLAVE"]
    cats, kxs = [], []
    for _ in range(args.rounds):
        cats.append(timed_reader(cat, None, data))
        kxs.append(timed_reader(kx, None, data, env=env, cwd=work))
    if None in cats or None in kxs:
        sys.exit("a run lost its end mark")
    mb = len(data) / 1e6
    c, k = mb / statistics.median(cats), mb / statistics.median(kxs)
    print(f"## Receive to standard output, {args.mib:g} MiB of text through a pty, median of {args.rounds}"
          " (MB/s = 1e6 bytes/s)\n")
    print("| reader | MB/s | runs (MB/s) |")
    print("|---|---|---|")
    print(f"| cat | {c:.1f} | {' '.join(f'{mb / s:.0f}' for s in cats)} |")
    print(f"| korvex --headless | {k:.1f} | {' '.join(f'{mb / s:.0f}' for s in kxs)} |")
    print(f"\nheadless / cat: {k / c:.2f}\n")

    text = data[:args.paced_kib * 1024]
    print(f"## Paced at 115200 bit/s in chunks of 14-16 bytes, {args.paced_kib} KiB of text (ANSI)\n")
    print("| run | CPU s per MiB | main ms/s | main wakes/s | reader ms/s | reader wakes/s |")
    print("|---|---|---|---|---|---|")
    cpu, main_t, others = paced_headless(binary, work, text, [14, 15, 16])
    print(f"| headless | {cpu:.3f} | {main_t[0]:.2f} | {main_t[1]:.1f} | {others[0]:.2f} | {others[1]:.1f} |",
          flush=True)
    cpu, _, _, _, main_t, others = rx_e2e.paced(binary, work, text, [14, 15, 16])
    print(f"| full screen (tmux) | {cpu:.3f} | {main_t[0]:.2f} | {main_t[1]:.1f} | {others[0]:.2f} |"
          f" {others[1]:.1f} |")
    shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
