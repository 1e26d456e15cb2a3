#!/usr/bin/env python3
"""Runs one boot of a machine under qemu and follows its serial console.

The machine's console is qemu's standard input and output. Each line the console prints is
kept in the log with the seconds since qemu started. The steps are done in order:

  wait:NAME:REGEX   waits until the console has printed a line that matches (any line
                    since the start, so that things that come in either order can be
                    waited for one after the other); NAME names the time in the report
  send:TEXT         types TEXT and Enter on the console
  absent:REGEX      fails when a line so far matches

When every step is done qemu is told to end (SIGTERM, after which it closes its sound file)
and the times of the waited lines are printed as NAME=SECONDS, one a line. A wait that has
not matched when the deadline has passed, or a qemu that ends before the steps are done,
fails with the console's last lines.
"""
import argparse
import os
import re
import select
import signal
import subprocess
import sys
import time


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--log", required=True, help="the console's lines with their times")
    parser.add_argument("--deadline", type=float, required=True, help="seconds for every step")
    parser.add_argument("--step", action="append", default=[])
    parser.add_argument("qemu", nargs=argparse.REMAINDER)
    args = parser.parse_args()
    command = args.qemu[1:] if args.qemu[:1] == ["--"] else args.qemu

    started = time.monotonic()
    qemu = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                            stderr=subprocess.STDOUT, start_new_session=True)
    lines = []  # (seconds, text)
    pending = b""
    pending_since = 0.0  # when the text after the last line end came
    times = {}
    log = open(args.log, "w", encoding="utf-8")

    def read(timeout):
        nonlocal pending, pending_since
        ready, _, _ = select.select([qemu.stdout], [], [], timeout)
        if not ready:
            return True
        data = os.read(qemu.stdout.fileno(), 65536)
        if not data:
            return False
        # A line's time is when its first character came.
        now = time.monotonic() - started
        if not pending:
            pending_since = now
        pending += data
        *complete, rest = re.split(rb"\r?\n", pending)
        pending = rest
        for index, raw in enumerate(complete):
            text = raw.decode("utf-8", "replace")
            # The console's colours and cursor moves are no part of what is matched.
            text = re.sub(r"\x1b\[[0-9;?]*[A-Za-z]|\r", "", text)
            came = pending_since if index == 0 else now
            lines.append((came, text))
            log.write(f"{came:8.3f} {text}\n")
        if complete:
            pending_since = now
        log.flush()
        return True

    def unfinished():
        # A prompt has no line end: the text after the last one is matched too.
        text = re.sub(r"\x1b\[[0-9;?]*[A-Za-z]|\r", "", pending.decode("utf-8", "replace"))
        return [(pending_since, text)] if text else []

    def fail(why):
        stop()
        log.write(f"FAILED: {why}\n")
        log.close()
        print(f"console: {why}; its last lines:", file=sys.stderr)
        for seconds, text in lines[-40:]:
            print(f"{seconds:8.3f} {text}", file=sys.stderr)
        sys.exit(1)

    def stop():
        # What qemu prints while it ends is read, so that it never waits to write it.
        if qemu.poll() is None:
            qemu.send_signal(signal.SIGTERM)
        end = time.monotonic() + 60
        while qemu.poll() is None and time.monotonic() < end:
            if not read(0.1):
                break
        if qemu.poll() is None:
            qemu.kill()
        qemu.wait()

    # Ended from outside: qemu, in a session of its own, is ended too.
    def ended(signum, _frame):
        stop()
        sys.exit(128 + signum)
    signal.signal(signal.SIGTERM, ended)
    signal.signal(signal.SIGINT, ended)

    deadline = started + args.deadline
    for step in args.step:
        kind, _, rest = step.partition(":")
        if kind == "wait":
            name, _, pattern = rest.partition(":")
            regex = re.compile(pattern)
            while True:
                found = next((s for s, t in lines + unfinished() if regex.search(t)), None)
                if found is not None:
                    times[name] = found
                    break
                left = deadline - time.monotonic()
                if left <= 0:
                    fail(f"no line matched {pattern!r} within {args.deadline:.0f} s")
                if not read(min(left, 1.0)):
                    fail(f"qemu ended (status {qemu.wait()}) before a line matched {pattern!r}")
        elif kind == "send":
            qemu.stdin.write(rest.encode() + b"\r")
            qemu.stdin.flush()
            log.write(f"{time.monotonic() - started:8.3f} (typed) {rest}\n")
        elif kind == "absent":
            regex = re.compile(rest)
            found = [t for _, t in lines if regex.search(t)]
            if found:
                fail(f"a line matched {rest!r}: {found[0]}")
        else:
            fail(f"no such step: {step}")
    stop()
    log.write(f"qemu ended with status {qemu.returncode}\n")
    log.close()
    times["end"] = time.monotonic() - started
    for name, seconds in times.items():
        print(f"{name}={seconds:.1f}")


if __name__ == "__main__":
    main()
