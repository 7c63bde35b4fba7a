#!/usr/bin/env python3
"""Ymodem-1K receive over a noisy paced line: the real program against sz->rz.

Each run joins two ptys with the line simulator (build/tests/linesim) at a
speed, with one bit error in N bytes both ways. The receiver is either
lrzsz's rz or the real korvex binary in tmux (File > Receive File > Ymodem,
the current directory), the sender is always `sz --ymodem -k`. A run ends
when the receiver is done or the time limit passes.

  efficiency = file bytes / (seconds from the receiver's start x baud / 10)
  result     = ok (byte-identical), failed (no file left, failure shown),
               timeout (still running at the limit) or BAD (a wrong file kept)

Usage: bench/noisy_ymodem.py [--korvex PATH] [--label NAME] [--speeds 115200,9600]
           [--kib 384,64] [--seeds 1,2,3] [--errors 2000] [--limit 300] [--jobs 4]
           [--peer-only | --ours-only] [--screens DIR]
--kib gives the file size per speed (in the same order). Not a test: run it
by hand; it prints one table.
"""
import argparse, concurrent.futures, os, random, shutil, subprocess, tempfile, termios, time

root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def start_line(linesim, baud, errors, seed):
    p = subprocess.Popen([linesim, "--baud", str(baud), "--errors", str(errors),
                          "--seed", str(seed)], stdout=subprocess.PIPE,
                         stderr=subprocess.PIPE, text=True)
    a, b = p.stdout.readline().split()
    return p, a, b


def stop_line(p):
    p.terminate()
    try:
        _, err = p.communicate(timeout=5)
    except subprocess.TimeoutExpired:
        p.kill()
        _, err = p.communicate()
    return err.strip()


def spawn_on(tty, argv, cwd, log=None):
    f = open(tty, "r+b", buffering=0)
    err = open(log, "w") if log else subprocess.DEVNULL
    if log:
        argv = argv + ["-vv"]
    p = subprocess.Popen(argv, stdin=f, stdout=f, stderr=err, cwd=cwd,
                         start_new_session=True)
    f.close()
    if log:
        err.close()
    return p


def drain(tty):
    fd = os.open(tty, os.O_RDWR | os.O_NONBLOCK | os.O_NOCTTY)
    try:
        while os.read(fd, 4096):
            pass
    except BlockingIOError:
        pass
    termios.tcflush(fd, termios.TCIFLUSH)
    os.close(fd)


def kill(p):
    if p.poll() is None:
        p.kill()
    p.wait()


def tmux(sock, *args):
    return subprocess.run(["tmux", "-L", sock, *args], capture_output=True,
                          text=True).stdout


def wait_screen(sock, texts, limit):
    end = time.monotonic() + limit
    while time.monotonic() < end:
        s = tmux(sock, "capture-pane", "-p", "-t", sock)
        for t in texts:
            if t in s:
                return t, s
        time.sleep(0.05)
    return None, tmux(sock, "capture-pane", "-p", "-t", sock)


def judge(path, data, finished_ok):
    if not os.path.exists(path):
        return "failed"
    with open(path, "rb") as f:
        got = f.read()
    if got == data:
        return "ok" if finished_ok else "BAD"
    return "BAD"


def run_rz(args, baud, seed, data, work):
    send_dir, recv_dir = os.path.join(work, "send"), os.path.join(work, "recv")
    os.makedirs(send_dir), os.makedirs(recv_dir)
    with open(os.path.join(send_dir, "noise.bin"), "wb") as f:
        f.write(data)
    line, a, b = start_line(args.linesim, baud, args.errors, seed)
    t0 = time.monotonic()
    rz = spawn_on(a, ["rz", "--ymodem", "-q"], recv_dir)
    sz = spawn_on(b, ["sz", "--ymodem", "-k", "-q", "noise.bin"], send_dir)
    try:
        rc = rz.wait(timeout=args.limit)
        secs = time.monotonic() - t0
    except subprocess.TimeoutExpired:
        rc, secs = None, None
    kill(rz), kill(sz)
    stop_line(line)
    if rc is None:
        return "timeout", None
    res = judge(os.path.join(recv_dir, "noise.bin"), data, rc == 0)
    if res == "ok" and rc != 0:
        res = "BAD"
    return res, secs if res == "ok" else None


def run_korvex(args, baud, seed, data, work):
    send_dir, home = os.path.join(work, "send"), os.path.join(work, "home")
    os.makedirs(send_dir), os.makedirs(home)
    for name in os.listdir(os.path.join(root, "data")):
        shutil.copy(os.path.join(root, "data", name), home)
    with open(os.path.join(send_dir, "noise.bin"), "wb") as f:
        f.write(data)
    line, a, b = start_line(args.linesim, baud, args.errors, seed)
    sock = "kxnoisy%d_%d_%d" % (os.getpid(), baud, seed)
    inner = "cd '%s' && HOME='%s' exec '%s' /s --com1=%s@%d" % (home, home, args.korvex, a, baud)
    tmux(sock, "-f", "/dev/null", "new-session", "-d", "-s", sock, "-x", "80", "-y", "25",
         "-e", "TERM=xterm-256color", inner)
    sz = None
    try:
        steps = [("(C)olor", ["-l", "c"], ["Enter"]),
                 ("Please Specify the modem COM port:", ["Enter"]),
                 ("Alt-H for help", ["M-f"]),
                 ("Receive File", ["-l", "r"]),
                 ("Ymodem-G", ["-l", "y"]),
                 ("Ymodem Receive", None)]
        for want, *keys in steps:
            if wait_screen(sock, [want], 20)[0] is None:
                return "setup?", None
            for k in keys:
                if k:
                    tmux(sock, "send-keys", "-t", sock, *k)
        drain(b)  # what the program sent at its start (the modem init string)
        log = os.path.join(args.screens, "%s-%d-%d.sz.txt" % (args.label, baud, seed)) \
            if args.screens else None
        sz = spawn_on(b, ["sz", "--ymodem", "-k", "-q", "noise.bin"], send_dir, log)
        t0 = time.monotonic()
        tmux(sock, "send-keys", "-t", sock, "Enter")
        end, screen = wait_screen(sock, ["Transfer complete", "Transfer failed",
                                         "Transfer cancelled"], args.limit)
        secs = time.monotonic() - t0
        res = "timeout" if end is None else \
            judge(os.path.join(home, "noise.bin"), data, end == "Transfer complete")
        if res != "ok" and args.screens:
            with open(os.path.join(args.screens, "%s-%d-%d.txt" % (args.label, baud, seed)),
                      "w") as f:
                f.write(screen)
        if end is None:
            return "timeout", None
        return res, secs if res == "ok" else None
    finally:
        if sz:
            kill(sz)
        tmux(sock, "kill-server")
        stop_line(line)


def one(args, who, baud, kib, seed):
    data = random.Random(seed * 7919 + baud).randbytes(kib * 1024)
    work = tempfile.mkdtemp(prefix="kx-noisy-")
    try:
        f = run_korvex if who == "korvex" else run_rz
        res, secs = f(args, baud, seed, data, work)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    eff = len(data) / (secs * baud / 10) if secs else None
    return who, baud, kib, seed, res, secs, eff


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--korvex", default=os.path.join(root, "build", "korvex"))
    ap.add_argument("--linesim", default=os.path.join(root, "build", "tests", "linesim"))
    ap.add_argument("--label", default="korvex")
    ap.add_argument("--speeds", default="115200,9600")
    ap.add_argument("--kib", default="384,64")
    ap.add_argument("--seeds", default="1,2,3")
    ap.add_argument("--errors", type=int, default=2000)
    ap.add_argument("--limit", type=float, default=300)
    ap.add_argument("--jobs", type=int, default=4)
    ap.add_argument("--screens", help="a directory for the last screen of each run not ok "
                    "and the sender's log of each run")
    g = ap.add_mutually_exclusive_group()
    g.add_argument("--peer-only", action="store_true")
    g.add_argument("--ours-only", action="store_true")
    args = ap.parse_args()
    args.korvex, args.linesim = os.path.abspath(args.korvex), os.path.abspath(args.linesim)
    speeds = [int(s) for s in args.speeds.split(",")]
    kibs = [int(k) for k in args.kib.split(",")]
    seeds = [int(s) for s in args.seeds.split(",")]
    whos = (["sz->rz"] if not args.ours_only else []) + \
           (["korvex"] if not args.peer_only else [])
    jobs = [(w, s, kibs[i if i < len(kibs) else -1], k)
            for i, s in enumerate(speeds) for k in seeds for w in whos]
    with concurrent.futures.ThreadPoolExecutor(args.jobs) as ex:
        rows = list(ex.map(lambda j: one(args, *j), jobs))
    print(f"Ymodem-1K receive, 1 bit error in {args.errors} bytes both ways, "
          f"limit {args.limit:.0f} s ({args.label}: {args.korvex})")
    print("| receiver | baud | KiB | seed | result | seconds | efficiency |")
    print("|---|---|---|---|---|---|---|")
    for who, baud, kib, seed, res, secs, eff in rows:
        name = args.label if who == "korvex" else who
        print(f"| {name} | {baud} | {kib} | {seed} | {res} | "
              f"{'%.1f' % secs if secs else '-'} | {'%.3f' % eff if eff else '-'} |")
    print("| receiver | baud | runs | ok | failed | timeout | BAD | mean efficiency of ok runs |")
    print("|---|---|---|---|---|---|---|---|")
    for who in whos:
        for baud in speeds:
            sel = [r for r in rows if r[0] == who and r[1] == baud]
            ok = [r[6] for r in sel if r[4] == "ok"]
            cnt = lambda k: sum(1 for r in sel if r[4] == k)
            name = args.label if who == "korvex" else who
            mean = "%.3f" % (sum(ok) / len(ok)) if ok else "-"
            print(f"| {name} | {baud} | {len(sel)} | {len(ok)} | {cnt('failed')} | "
                  f"{cnt('timeout')} | {cnt('BAD')} | {mean} |")
    return 0


if __name__ == "__main__":
    raise SystemExit(main())
