#!/usr/bin/env python3
"""Bytes a full-screen program writes for each key, on a pseudo-terminal.

Starts the program as first_frame.py does, waits for its first frame, then types KEY COUNT times,
one key at a time, each after the output of the one before has gone quiet, and counts what the
program writes for them. Then it types "q" and reaps the program.

Usage: key_bytes.py --key NAME [--count N] [--rows R] [--columns C] -- PROGRAM [ARGS...]
Prints one line: the mean number of bytes written per key.
"""

import argparse
import os
import select
import sys
import time

from first_frame import environment, finish, read_frame, start

KEYS = {"pgdn": b"\x1b[6~", "down": b"\x1bOB", "right": b"\x1bOC", "left": b"\x1bOD"}
QUIET_SECONDS = 0.08  # far longer than any pause inside one frame


def drain_quiet(master):
    """Reads until the output has been quiet; gives the number of bytes read."""
    count = 0
    while True:
        ready, _, _ = select.select([master], [], [], QUIET_SECONDS)
        if not ready:
            return count
        try:
            chunk = os.read(master, 65536)
        except OSError:
            return count
        if not chunk:
            return count
        count += len(chunk)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--key", choices=sorted(KEYS), required=True)
    parser.add_argument("--count", type=int, default=100)
    parser.add_argument("--rows", type=int, default=25)
    parser.add_argument("--columns", type=int, default=80)
    parser.add_argument("argv", nargs="+")
    args = parser.parse_args()
    pid, master, started = start(args.argv, args.rows, args.columns, environment())
    _, last = read_frame(master, started)
    if last is None:
        raise RuntimeError(f"{args.argv[0]} wrote nothing")
    total = 0
    for _ in range(args.count):
        os.write(master, KEYS[args.key])
        total += drain_quiet(master)
    finish(pid, master)
    print(f"{total / args.count:.1f}")


if __name__ == "__main__":
    try:
        main()
    except RuntimeError as error:
        print(f"key_bytes.py: {error}", file=sys.stderr)
        sys.exit(1)
