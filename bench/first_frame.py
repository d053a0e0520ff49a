#!/usr/bin/env python3
"""Time to the first full frame, and peak RSS, of a full-screen program on a pseudo-terminal.

Each run forks the program on a fresh pty of the given size, reads what it writes, and takes the
first frame as complete when the output has gone quiet for a while: the frame's time is that of
the last byte read before the quiet, counted from the exec. Then it types "q" and reaps the program. The peak resident
set is the program's VmHWM, read from /proc after the frame and again until it ends: the child's
ru_maxrss would not do, as it also counts the pages of the Python process that the child was
forked from before its exec.

Usage: first_frame.py [--runs N] [--rows R] [--columns C] [--expect TEXT] -- PROGRAM [ARGS...]
Prints one line: median and best first-frame milliseconds, median and largest peak RSS in KiB.
"""

import argparse
import fcntl
import os
import pty
import select
import signal
import statistics
import struct
import sys
import termios
import time

QUIET_SECONDS = 0.25   # far longer than any pause inside one frame of either program
GIVE_UP_SECONDS = 10.0


def environment():
    keep = {k: os.environ[k] for k in ("PATH", "HOME") if k in os.environ}
    # One terminal type and locale for every program measured; no history file for less.
    keep.update(TERM="xterm-256color", LANG="C.UTF-8", LC_ALL="C.UTF-8", LESSHISTFILE="-")
    return keep


def start(argv, rows, columns, env):
    """Forks argv on a new pty of rows x columns; gives the child's pid, the master and the time
    of its exec. The child sends that time through a pipe that the exec closes; perf_counter is
    the system's monotonic clock, so the two processes' readings compare."""
    time_read, time_write = os.pipe()
    pid, master = pty.fork()
    if pid == 0:
        fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", rows, columns, 0, 0))
        try:
            os.write(time_write, struct.pack("d", time.perf_counter()))
            os.execvpe(argv[0], argv, env)
        finally:
            os._exit(127)
    os.close(time_write)
    started = struct.unpack("d", os.read(time_read, 8))[0]
    os.close(time_read)
    return pid, master, started


def read_frame(master, started):
    """Reads until the output has been quiet; gives the bytes and the time of the last of them."""
    output = bytearray()
    last = None
    while True:
        waited = time.perf_counter() - (last if last is not None else started)
        limit = QUIET_SECONDS if last is not None else GIVE_UP_SECONDS
        ready, _, _ = select.select([master], [], [], max(limit - waited, 0))
        if not ready:
            return bytes(output), last
        try:
            chunk = os.read(master, 65536)
        except OSError:  # the program ended
            return bytes(output), last
        if not chunk:
            return bytes(output), last
        output += chunk
        last = time.perf_counter()


def peak_rss(pid):
    """The process's VmHWM in KiB; 0 once it has gone."""
    try:
        with open(f"/proc/{pid}/status") as status:
            for line in status:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


def finish(pid, master):
    """Types q and reaps the child, draining its output meanwhile; gives its peak RSS in KiB."""
    peak = peak_rss(pid)
    try:
        os.write(master, b"q")
    except OSError:
        pass
    deadline = time.perf_counter() + GIVE_UP_SECONDS
    while True:
        peak = max(peak, peak_rss(pid))
        done, status = os.waitpid(pid, os.WNOHANG)
        if done == pid:
            os.close(master)
            if not os.WIFEXITED(status) or os.WEXITSTATUS(status) != 0:
                raise RuntimeError(f"the program ended with status {status:#x}")
            return peak
        if time.perf_counter() > deadline:
            os.kill(pid, signal.SIGKILL)
        ready, _, _ = select.select([master], [], [], 0.001)
        if ready:
            try:
                os.read(master, 65536)
            except OSError:
                pass


def run_once(argv, rows, columns, expect, env):
    pid, master, started = start(argv, rows, columns, env)
    output, last = read_frame(master, started)
    if last is None:
        os.kill(pid, signal.SIGKILL)
        raise RuntimeError(f"{argv[0]} wrote nothing")
    if expect and expect.encode() not in output:
        os.kill(pid, signal.SIGKILL)
        raise RuntimeError(f"{argv[0]}'s first frame lacks {expect!r}")
    rss = finish(pid, master)
    return (last - started) * 1000.0, rss


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--runs", type=int, default=20)
    parser.add_argument("--rows", type=int, default=25)
    parser.add_argument("--columns", type=int, default=80)
    parser.add_argument("--expect", default="", help="text the first frame must hold")
    parser.add_argument("argv", nargs="+")
    args = parser.parse_args()
    env = environment()
    times, peaks = [], []
    for _ in range(args.runs):
        ms, rss = run_once(args.argv, args.rows, args.columns, args.expect, env)
        times.append(ms)
        peaks.append(rss)
    print(f"{statistics.median(times):.2f} {min(times):.2f} {statistics.median(peaks):.0f} {max(peaks)}")


if __name__ == "__main__":
    try:
        main()
    except RuntimeError as error:
        print(f"first_frame.py: {error}", file=sys.stderr)
        sys.exit(1)
