#!/usr/bin/env python3
"""The built-in modem in the real program: ATDT to CONNECT and idle CPU.

Runs build/korvex on a pseudo-terminal of 80x25 with COM1 the built-in
modem, types ATDT in terminal mode to Debian's telnetd on a loopback port
(socat hands it each connection), and times from the Enter key to CONNECT
on the screen, beside a bare TCP connect to the same kind of listener. Then,
connected to a host that says nothing more, it measures the program's CPU
over ten seconds.
"""
import os, shutil, socket, subprocess, sys, time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from spine_figures import answer_first_run, cpu_seconds, fresh_work, read_until, start_program  # noqa: E402


def free_port():
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    port = s.getsockname()[1]
    s.close()
    return port


def telnetd(port, work):
    script = os.path.join(work, "quiet.sh")
    with open(script, "w") as f:
        f.write("#!/bin/sh\necho WELCOME\nexec sleep 600\n")
    os.chmod(script, 0o755)
    return subprocess.Popen(["socat", f"TCP-LISTEN:{port},bind=127.0.0.1,reuseaddr,fork",
                             f"EXEC:/usr/sbin/telnetd -h -E {script},nofork"],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def wait_listening(port):
    for _ in range(200):
        with socket.socket() as s:
            if s.connect_ex(("127.0.0.1", port)) == 0:
                return True
        time.sleep(0.02)
    return False


def main():
    work = fresh_work("korvex-modem-bench-")
    port = free_port()
    server = telnetd(port, work)
    if not wait_listening(port):
        print("telnetd did not start", file=sys.stderr)
        return 1
    connects = []
    for _ in range(20):
        t0 = time.monotonic()
        with socket.create_connection(("127.0.0.1", port)):
            connects.append(time.monotonic() - t0)
        time.sleep(0.05)
    pid, con = start_program(work, "modem")
    answer_first_run(con)
    read_until(con, b"OK", 10)  # the modem took the init string
    dials = []
    for _ in range(10):
        os.write(con, f"ATDT127.0.0.1:{port}".encode())
        read_until(con, b"\0never", 0.3)
        t0 = time.monotonic()
        os.write(con, b"\r")
        ok, _ = read_until(con, b"CONNECT", 10)
        t1 = time.monotonic()
        if not ok:
            print("no CONNECT on the screen", file=sys.stderr)
            os.kill(pid, 9)
            return 1
        dials.append(t1 - t0)
        read_until(con, b"WELCOME", 10)
        # Back to command mode as a person would: guard time, +++, guard time.
        read_until(con, b"\0never", 1.2)
        os.write(con, b"+++")
        read_until(con, b"\0never", 1.5)
        os.write(con, b"ATH\r")
        read_until(con, b"\0never", 0.3)
    os.write(con, f"ATDT127.0.0.1:{port}\r".encode())
    read_until(con, b"WELCOME", 10)
    c0 = cpu_seconds(pid)
    w0 = time.monotonic()
    end = w0 + 10
    while time.monotonic() < end:
        read_until(con, b"\0never", 0.5)
    c1 = cpu_seconds(pid)
    w1 = time.monotonic()
    os.write(con, b"\x1bq")
    read_until(con, b"\0never", 1)
    os.write(con, b"y")
    read_until(con, b"\0never", 1)
    try:
        os.kill(pid, 9)
        os.waitpid(pid, 0)
    except (ChildProcessError, ProcessLookupError):
        pass
    server.terminate()
    server.wait()
    shutil.rmtree(work)
    connects.sort()
    dials.sort()
    print(f"TCP connect to the listener: median {1000 * connects[len(connects) // 2]:.2f} ms "
          f"(min {1000 * connects[0]:.2f}, max {1000 * connects[-1]:.2f}, {len(connects)} runs)")
    print(f"Enter after ATDT to CONNECT on the screen: median {1000 * dials[len(dials) // 2]:.2f} ms "
          f"(min {1000 * dials[0]:.2f}, max {1000 * dials[-1]:.2f}, {len(dials)} runs)")
    print(f"idle CPU on a connected quiet line over {w1 - w0:.1f} s: "
          f"{100 * (c1 - c0) / (w1 - w0):.3f}% of one core")
    return 0


if __name__ == "__main__":
    sys.exit(main())
