#!/usr/bin/env python3
"""Destinations that stop taking bytes, for the output tests.

  stalled_destination.py fifo FIFO READY     holds FIFO open for reading and never reads it
  stalled_destination.py pty NAME            makes a pty in raw mode, writes the name of its
                                             terminal side to NAME and holds its master side
                                             without ever reading it
  stalled_destination.py full PATH           prints "full" when the FIFO or terminal at PATH
                                             takes no more bytes now, "room" otherwise

The first two run until they are killed; they write their file once the destination is ready.
"""
import os
import pty
import select
import sys
import time
import tty


def write_file(path, text):
    with open(path + ".new", "w") as out:
        out.write(text)
    os.rename(path + ".new", path)


def hold_forever():
    while True:
        time.sleep(3600)


def main(args):
    if args[0] == "fifo":
        fd = os.open(args[1], os.O_RDONLY | os.O_NONBLOCK)
        write_file(args[2], "ready")
        hold_forever()
    elif args[0] == "pty":
        master, slave = pty.openpty()
        tty.setraw(slave)
        write_file(args[1], os.ttyname(slave))
        hold_forever()
    elif args[0] == "full":
        fd = os.open(args[1], os.O_WRONLY | os.O_NONBLOCK | os.O_NOCTTY)
        poller = select.poll()
        poller.register(fd, select.POLLOUT)
        print("room" if poller.poll(0) else "full")
    else:
        sys.exit(__doc__)


main(sys.argv[1:])
