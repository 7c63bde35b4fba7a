#!/usr/bin/env python3
"""Zmodem through the real program on the paced line: sz->korvex, korvex->rz and
sz->rz in one run, on a clean line and with one bit error in N bytes both ways.

Each run joins two ptys with the line simulator (build/tests/linesim) at a
speed. korvex runs in tmux with its COM1 at that speed: a receive is the
auto-start of `sz` (the question answered Yes, the file lands in the
program's directory; the clock starts at the answer), a send is File >
Send File > Zmodem to `rz` (the clock starts at Ok).

  efficiency = file bytes / (seconds from the start x baud / 10)
  bound      = the framing bound with 1024-byte subpackets (about 0.968 here)
  result     = ok (byte-identical), failed (no file, or a failure shown),
               timeout (still running at the limit) or BAD (a wrong file kept)

Usage: bench/zmodem_figures.py [--korvex PATH] [--speeds 9600,115200] [--kib 64,512]
           [--errors 0,2000] [--seeds 1] [--limit 300] [--jobs 4]
           [--pairings sz->rz,sz->korvex,korvex->rz]
Not a test: run it by hand; it prints one table.
"""
import argparse, concurrent.futures, os, random, shutil, sys, tempfile, time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from noisy_ymodem import (root, start_line, stop_line, spawn_on, drain, kill, tmux,  # noqa: E402
                          wait_screen, judge)

ENDS = ["Transfer complete", "Transfer failed", "Transfer cancelled"]


def run_peers(args, baud, errors, seed, data, work):
    send_dir, recv_dir = os.path.join(work, "send"), os.path.join(work, "recv")
    os.makedirs(send_dir), os.makedirs(recv_dir)
    with open(os.path.join(send_dir, "z.bin"), "wb") as f:
        f.write(data)
    line, a, b = start_line(args.linesim, baud, errors, seed)
    t0 = time.monotonic()
    rz = spawn_on(a, ["rz", "-q"], recv_dir)
    sz = spawn_on(b, ["sz", "-q", "z.bin"], send_dir)
    try:
        rc = rz.wait(timeout=args.limit)
        secs = time.monotonic() - t0
    except subprocess_timeout():
        rc, secs = None, None
    kill(rz), kill(sz)
    stop_line(line)
    if rc is None:
        return "timeout", None
    res = judge(os.path.join(recv_dir, "z.bin"), data, rc == 0)
    return res, secs if res == "ok" else None


def subprocess_timeout():
    import subprocess
    return subprocess.TimeoutExpired


def start_korvex(args, baud, errors, seed, work, way):
    home = os.path.join(work, "home")
    os.makedirs(home)
    for name in os.listdir(os.path.join(root, "data")):
        shutil.copy(os.path.join(root, "data", name), home)
    line, a, b = start_line(args.linesim, baud, errors, seed)
    sock = "kxzm%d_%s_%d_%d_%d" % (os.getpid(), way, baud, errors, seed)
    inner = "cd '%s' && HOME='%s' exec '%s' /s --com1=%s@%d" % (home, home, args.korvex, a, baud)
    tmux(sock, "-f", "/dev/null", "new-session", "-d", "-s", sock, "-x", "80", "-y", "25",
         "-e", "TERM=xterm-256color", inner)
    # The first run's questions, in whatever order they come.
    answers = {"(C)olor": [["-l", "c"], ["Enter"]],
               "Please Specify the modem COM port:": [["Enter"]],
               "What will you talk to on this port?": [["Down"], ["Down"], ["Enter"]]}
    end = time.monotonic() + 90
    while True:
        got, screen = wait_screen(sock, list(answers) + ["Alt-H for help"], 5)
        if got == "Alt-H for help" and "What will you talk to" not in screen:
            break
        if time.monotonic() > end:
            sys.stderr.write("first run:\n%s" % screen)
            tmux(sock, "kill-server")
            stop_line(line)
            return None
        if got in answers:
            for k in answers[got]:
                tmux(sock, "send-keys", "-t", sock, *k)
                time.sleep(0.2)
            time.sleep(0.5)
    drain(b)
    return line, b, sock, home


def run_korvex_receive(args, baud, errors, seed, data, work):
    send_dir = os.path.join(work, "send")
    os.makedirs(send_dir)
    with open(os.path.join(send_dir, "z.bin"), "wb") as f:
        f.write(data)
    started = start_korvex(args, baud, errors, seed, work, "rx")
    if not started:
        return "setup?", None
    line, b, sock, home = started
    sz = None
    try:
        sz = spawn_on(b, ["sz", "-q", "z.bin"], send_dir)
        got, screen = wait_screen(sock, ["Zmodem download starting"], 30)
        if got is None:
            sys.stderr.write(screen)
            return "no start", None
        # The clock starts at the answer: the question waits for a person.
        t0 = time.monotonic()
        tmux(sock, "send-keys", "-t", sock, "Enter")
        end, _ = wait_screen(sock, ENDS, args.limit)
        secs = time.monotonic() - t0
        if end is None:
            return "timeout", None
        res = judge(os.path.join(home, "z.bin"), data, end == ENDS[0])
        return res, secs if res == "ok" else None
    finally:
        if sz:
            kill(sz)
        tmux(sock, "kill-server")
        stop_line(line)


def run_korvex_send(args, baud, errors, seed, data, work):
    recv_dir = os.path.join(work, "recv")
    os.makedirs(recv_dir)
    started = start_korvex(args, baud, errors, seed, work, "tx")
    if not started:
        return "setup?", None
    line, b, sock, home = started
    with open(os.path.join(home, "Z.BIN"), "wb") as f:
        f.write(data)
    rz = None
    try:
        for want, keys in [("Alt-H for help", ["M-f"]), ("Send File", ["-l", "s"]),
                           ("Zmodem", ["-l", "z"]), ("Zmodem Send", ["-l", "Z.BIN"]),
                           ("│Z.BIN ", ["Enter"]), ("Number of Files:  1", None)]:
            got, screen = wait_screen(sock, [want], 20)
            if got is None:
                sys.stderr.write("waiting for %s:\n%s" % (want, screen))
                return "setup?", None
            if keys:
                tmux(sock, "send-keys", "-t", sock, *keys)
        rz = spawn_on(b, ["rz", "-q"], recv_dir)
        t0 = time.monotonic()
        tmux(sock, "send-keys", "-t", sock, "M-o")
        try:
            rc = rz.wait(timeout=args.limit)
        except subprocess_timeout():
            return "timeout", None
        secs = time.monotonic() - t0
        end, _ = wait_screen(sock, ENDS, 30)
        res = judge(os.path.join(recv_dir, "Z.BIN"), data, rc == 0 and end == ENDS[0])
        return res, secs if res == "ok" else None
    finally:
        if rz:
            kill(rz)
        tmux(sock, "kill-server")
        stop_line(line)


RUNS = {"sz->rz": run_peers, "sz->korvex": run_korvex_receive, "korvex->rz": run_korvex_send}


def one(args, who, baud, kib, errors, seed):
    data = random.Random(seed * 7919 + baud).randbytes(kib * 1024)
    work = tempfile.mkdtemp(prefix="kx-zm-")
    try:
        res, secs = RUNS[who](args, baud, errors, seed, data, work)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    eff = len(data) / (secs * baud / 10) if secs else None
    return who, baud, kib, errors, seed, res, secs, eff


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--korvex", default=os.path.join(root, "build", "korvex"))
    ap.add_argument("--linesim", default=os.path.join(root, "build", "tests", "linesim"))
    ap.add_argument("--speeds", default="9600,115200")
    ap.add_argument("--kib", default="64,512")
    ap.add_argument("--errors", default="0,2000")
    ap.add_argument("--seeds", default="1")
    ap.add_argument("--limit", type=float, default=300)
    ap.add_argument("--jobs", type=int, default=4)
    ap.add_argument("--pairings", default=",".join(RUNS))
    args = ap.parse_args()
    args.korvex, args.linesim = os.path.abspath(args.korvex), os.path.abspath(args.linesim)
    speeds = [int(s) for s in args.speeds.split(",")]
    kibs = [int(k) for k in args.kib.split(",")]
    errs = [int(e) for e in args.errors.split(",")]
    seeds = [int(s) for s in args.seeds.split(",")]
    jobs = [(w, s, kibs[i if i < len(kibs) else -1], e, k)
            for i, s in enumerate(speeds) for e in errs for k in seeds
            for w in args.pairings.split(",")]
    with concurrent.futures.ThreadPoolExecutor(args.jobs) as ex:
        rows = list(ex.map(lambda j: one(args, *j), jobs))
    print(f"Zmodem, 1024-byte subpackets (bound about 0.968), limit {args.limit:.0f} s ({args.korvex})")
    print("| pairing | baud | KiB | 1 error in | seed | result | seconds | efficiency |")
    print("|---|---|---|---|---|---|---|---|")
    for who, baud, kib, errors, seed, res, secs, eff in rows:
        print(f"| {who} | {baud} | {kib} | {errors or '-'} | {seed} | {res} | "
              f"{'%.1f' % secs if secs else '-'} | {'%.3f' % eff if eff else '-'} |")
    return 0


if __name__ == "__main__":
    raise SystemExit(main())
