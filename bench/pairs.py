#!/usr/bin/env python3
"""Times a command against a baseline, the two run in turn (command, baseline, command,
baseline, ...), and prints the median of the ratios of neighbouring runs with their spread,
the medians of the two times and the load average. Each run of the command is set against the
baseline's run right after it and the one right before it, so that neither gains from its
place; a change of the machine's load moves two neighbouring runs alike, so it hardly moves
their ratio. Each run is timed here with the monotonic clock from its start to its end, with
standard input and output on /dev/null and standard error in a log that is shown when a run
fails. A command is split into words as a shell would, and is run without one.

usage: pairs.py [--warmup N] [--runs N] CSV NAME COMMAND BASELINE-NAME BASELINE

--runs is the number of runs of each; CSV gets every run's time in nanoseconds, in order.
"""
import argparse
import csv
import gc
import os
import shlex
import statistics
import sys
import time


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--warmup", type=int, default=10, help="runs of each first, not counted")
    parser.add_argument("--runs", type=int, default=100, help="runs of each counted")
    parser.add_argument("csv")
    parser.add_argument("name")
    parser.add_argument("command")
    parser.add_argument("baseline_name")
    parser.add_argument("baseline")
    args = parser.parse_args()
    if args.runs < 1 or args.warmup < 0:
        parser.error("--runs must be 1 or more and --warmup 0 or more")

    null = os.open(os.devnull, os.O_RDWR)
    log_path = args.csv.removesuffix(".csv") + ".log"
    log = os.open(log_path, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644)
    actions = [(os.POSIX_SPAWN_DUP2, null, 0), (os.POSIX_SPAWN_DUP2, null, 1),
               (os.POSIX_SPAWN_DUP2, log, 2)]
    commands = [shlex.split(args.command), shlex.split(args.baseline)]

    def run(words):
        start = time.perf_counter_ns()
        pid = os.posix_spawnp(words[0], words, os.environ, file_actions=actions)
        _, status = os.waitpid(pid, 0)
        elapsed = time.perf_counter_ns() - start
        if status != 0:
            os.close(log)
            with open(log_path, errors="replace") as errors:
                sys.stderr.write(errors.read())
            sys.exit(f"pairs.py: {shlex.join(words)} failed ({os.waitstatus_to_exitcode(status)})")
        return elapsed

    def load():
        with open("/proc/loadavg") as averages:
            return " ".join(averages.read().split()[:3])

    load_before = load()
    # No collection of Python's garbage while a run is timed.
    gc.disable()
    times = []
    for k in range(args.warmup + args.runs):
        a = run(commands[0])
        b = run(commands[1])
        if k >= args.warmup:
            times.append((a, b))
    load_after = load()

    with open(args.csv, "w", newline="") as out:
        table = csv.writer(out)
        table.writerow([f"{args.name} ns", f"{args.baseline_name} ns"])
        table.writerows(times)
    # Each run of the command against the baseline's after it, then against the one before it.
    ratios = [a / b for a, b in times] + [a / b for (a, _), (_, b) in zip(times[1:], times)]
    ratios.sort()
    quartiles = statistics.quantiles(ratios, n=4) if len(ratios) > 1 else ratios * 3
    median_a = statistics.median(a for a, _ in times) / 1e6
    median_b = statistics.median(b for _, b in times) / 1e6
    print(f"ratio {statistics.median(ratios):.3f}, the median of {len(ratios)} neighbours' ratios"
          f" (quartiles {quartiles[0]:.3f} and {quartiles[2]:.3f},"
          f" range {ratios[0]:.3f} to {ratios[-1]:.3f})")
    print(f"  medians: {args.name} {median_a:.3f} ms, {args.baseline_name} {median_b:.3f} ms;"
          f" load average (1, 5, 15 min) {load_before} before, {load_after} after")


if __name__ == "__main__":
    main()
