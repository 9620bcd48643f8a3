#!/usr/bin/python3
"""Runs a program behind a link of our making, inside a real terminal.

    link_relay.py [--answer-gap-most=S] [--delay=S] [--hold=FROM,TO]
                  [--bytes-per-second=N] [--escape-at=S] [--seed=N]
                  [--log=FILE] -- PROGRAM [ARG...]

The program gets a pty of its own; what it writes reaches this terminal
(capped at --bytes-per-second), and what this terminal sends back reaches
the program a byte at a time, each byte up to --answer-gap-most seconds
after the one before, all of it --delay seconds late, none of it between
the two times of --hold (it is kept and brought after). --escape-at types
an Escape for the program at that second. Once the program has ended, the
relay reads on for three seconds as a shell would. The log says each
second how many bytes are on their way to the program and how many frames
have reached the terminal; its last line when the program ended, with its
status, the frames, and "left": the bytes that would have been typed at
the shell's prompt.
"""

import argparse
import fcntl
import os
import pty
import random
import select
import signal
import struct
import sys
import termios
import time
import tty


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--answer-gap-most", type=float, default=0)
    parser.add_argument("--delay", type=float, default=0)
    parser.add_argument("--hold", default="")
    parser.add_argument("--bytes-per-second", type=float, default=0)
    parser.add_argument("--escape-at", type=float, default=-1)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--log", default="/dev/stderr")
    parser.add_argument("program", nargs="+")
    args = parser.parse_args()
    hold = [float(t) for t in args.hold.split(",")] if args.hold else None
    rng = random.Random(args.seed)

    size = fcntl.ioctl(0, termios.TIOCGWINSZ, b"\0" * 8)
    pid, master = pty.fork()
    if pid == 0:
        os.execvp(args.program[0], args.program)
    fcntl.ioctl(master, termios.TIOCSWINSZ, size)
    saved = termios.tcgetattr(0)
    tty.setraw(0)
    log = open(args.log, "a")
    start = time.monotonic()
    inbound = []  # (when, byte) for the program
    outbound = bytearray()
    next_out = start
    last_in = start
    escaped = False
    escape_reached = None
    ended_at = None
    status = None
    left = 0
    frames = []  # when each frame's end reached the terminal
    next_report = start + 1
    tail = b""
    try:
        while True:
            now = time.monotonic()
            if ended_at is not None and now - ended_at >= 3:
                break
            if now >= next_report:
                next_report += 1
                log.write("%.0f s: %d bytes on their way in, %d frames\n" % (now - start, len(inbound), len(frames)))
            if not escaped and args.escape_at >= 0 and now - start >= args.escape_at:
                escaped = True
                inbound.append((now, b"\x1b", True))
                log.write("escape at %.2f\n" % (now - start))
            while inbound and inbound[0][0] <= now:
                if hold and hold[0] <= now - start < hold[1]:
                    break
                if ended_at is None:
                    try:
                        os.write(master, inbound[0][1])
                    except OSError:
                        pass
                    if inbound[0][2]:
                        escape_reached = now
                else:
                    left += 1
                inbound.pop(0)
            if outbound and now >= next_out:
                n = len(outbound)
                if args.bytes_per_second > 0:
                    n = max(1, min(n, int(args.bytes_per_second * 0.01)))
                    next_out = now + n / args.bytes_per_second
                os.write(1, bytes(outbound[:n]))
                # The end of a frame may be cut between two writes.
                tail = tail[-7:] + bytes(outbound[:n])
                frames += [now - start] * tail.count(b"\x1b[?2026l")
                del outbound[:n]
            waits = [0.05]
            if inbound:
                waits.append(inbound[0][0] - now)
            if outbound:
                waits.append(next_out - now)
            fds = [0] + ([master] if ended_at is None else [])
            ready, _, _ = select.select(fds, [], [], max(0.001, min(waits)))
            if 0 in ready:
                data = os.read(0, 4096)
                at = time.monotonic()
                for b in data:
                    last_in = max(at + args.delay, last_in) + rng.uniform(0, args.answer_gap_most)
                    inbound.append((last_in, bytes([b]), False))
            if master in ready:
                try:
                    outbound += os.read(master, 65536)
                except OSError:
                    pass
            if ended_at is None:
                done, code = os.waitpid(pid, os.WNOHANG)
                if done:
                    ended_at = time.monotonic()
                    status = code
                    # What reached the pty and was not read is the shell's too.
                    try:
                        while select.select([master], [], [], 0)[0]:
                            outbound += os.read(master, 65536)
                    except OSError:
                        pass
                    os.write(1, bytes(outbound))
                    outbound.clear()
    finally:
        termios.tcsetattr(0, termios.TCSADRAIN, saved)
    gaps = [b - a for a, b in zip(frames, frames[1:])]
    if escape_reached is not None:
        log.write("the Escape reached it at %.2f, %.2f s before it ended\n"
                  % (escape_reached - start, ended_at - escape_reached))
    log.write(
        "ended at %.2f status %s; %d frames, the last 5 s %d; widest gap %.2f s; left %d\n"
        % (
            ended_at - start,
            status >> 8 if status is not None and os.WIFEXITED(status) else status,
            len(frames),
            sum(1 for f in frames if f >= ended_at - start - 5),
            max(gaps) if gaps else 0,
            left,
        )
    )
    log.close()


if __name__ == "__main__":
    main()
