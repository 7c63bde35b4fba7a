#!/usr/bin/env python3
"""Records what a program sends to an xterm-256color terminal of 80x24:
runs it on a pty with TERM=xterm-256color, types the keys given (each after
a pause) and writes every byte it sent to a file. The recordings under
tests/term/recordings were made with it; the replay test reads them.

    tools/record_xterm.py OUT -- KEYS... -- COMMAND...
KEYS are Python string literals ("'\\x1b:q!\\r'"), "wait:SECONDS" pauses.
"""
import ast, fcntl, os, pty, select, struct, sys, termios, time

def main():
    out = sys.argv[1]
    rest = sys.argv[2:]
    assert rest[0] == "--"
    end = rest.index("--", 1)
    keys, cmd = rest[1:end], rest[end + 1:]
    pid, fd = pty.fork()
    if pid == 0:
        os.environ["TERM"] = "xterm-256color"
        os.environ["LANG"] = "C.UTF-8"
        os.environ["LINES"], os.environ["COLUMNS"] = "24", "80"
        os.execvp(cmd[0], cmd)
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", 24, 80, 0, 0))
    got = bytearray()

    def drain(seconds):
        until = time.time() + seconds
        while True:
            left = until - time.time()
            if left <= 0:
                return True
            r, _, _ = select.select([fd], [], [], left)
            if r:
                try:
                    data = os.read(fd, 65536)
                except OSError:
                    return False
                if not data:
                    return False
                got.extend(data)

    alive = drain(1.0)
    for k in keys:
        if not alive:
            break
        if k.startswith("wait:"):
            alive = drain(float(k[5:]))
            continue
        os.write(fd, ast.literal_eval(k).encode())
        alive = drain(0.4)
    if alive:
        drain(1.0)
    try:
        os.kill(pid, 9)
    except ProcessLookupError:
        pass
    with open(out, "wb") as f:
        f.write(bytes(got))
    print(out, len(got), "bytes")

main()
