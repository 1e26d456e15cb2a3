#!/usr/bin/env python3
"""Times a command against a baseline with hyperfine, the two in turn (a short block of runs
of the command, one of the baseline, one of the baseline, one of the command, ...: every
other round in the reverse order, so that neither always follows the other), and prints the
median of the ratios of neighbouring blocks with their spread, the medians of the two times
and the load average. Each block of the command is set against the baseline's nearest block
after it and the nearest one before it, so that neither gains from its place; a change of
the machine's load moves neighbouring blocks alike, so it hardly moves their ratio. A block
is one call of hyperfine (no shell, one warm-up run, its runs timed as hyperfine times them),
with standard input and output on /dev/null; a block's time is the median of its runs. A
single run timed by a fresh hyperfine is mostly hyperfine's own start, so blocks are kept
short rather than single.

Before anything else each command runs once, alone: the exec that loads a program copied
fresh and dropped from the page cache (bench/fresh.py), so that every side's pages sit in
the cache alike. With --copy the benchmark checks itself while it measures: the command run
on a fresh copy of its own program takes its turn too (command, baseline, copy, then copy,
baseline, command, ...), and the command against its copy must read 1 within 0.01, or this
machine cannot tell the difference the benchmark looks for now and this says so (exit 3).

With BENCH_REALTIME=1 (as root) each block runs at the lowest real-time priority (chrt
--fifo 1), so that the other work of a busy machine waits while a block runs rather than
the block's runs waiting for it; both sides alike.

usage: pairs.py [--warmup N] [--runs N] [--block N] [--copy COMMAND]
                CSV NAME COMMAND BASELINE-NAME BASELINE

--runs is the number of runs of each counted, in blocks of --block; --warmup is the number of
runs of each before them, not counted. CSV gets every counted run's time in nanoseconds.
"""
import argparse
import csv
import json
import os
import shlex
import statistics
import subprocess
import sys
import tempfile

TOLERANCE = 0.01  # how far a program may read from a copy of itself


def neighbour_ratios(a_blocks, b_blocks, order):
    """Each block of A's median against the medians of the nearest block of B after it and
    before it in the order the blocks ran (order: the side of each block, "a" or "b")."""
    medians = {"a": [statistics.median(b) for b in a_blocks],
               "b": [statistics.median(b) for b in b_blocks]}
    seen = {"a": 0, "b": 0}
    sequence = []  # (side, index) in running order
    for side in order:
        sequence.append((side, seen[side]))
        seen[side] += 1
    ratios = []
    for place, (side, index) in enumerate(sequence):
        if side != "a":
            continue
        after = next((i for s, i in sequence[place + 1:] if s == "b"), None)
        before = next((i for s, i in reversed(sequence[:place]) if s == "b"), None)
        for b in (after, before):
            if b is not None:
                ratios.append(medians["a"][index] / medians["b"][b])
    return sorted(ratios)


def summary(ratios):
    """The median of the ratios, their quartiles and range, as one line's words."""
    quartiles = statistics.quantiles(ratios, n=4) if len(ratios) > 1 else ratios * 3
    return (f"ratio {statistics.median(ratios):.3f}, the median of {len(ratios)} neighbouring"
            f" blocks' ratios (quartiles {quartiles[0]:.3f} and {quartiles[2]:.3f},"
            f" range {ratios[0]:.3f} to {ratios[-1]:.3f})")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--warmup", type=int, default=10, help="runs of each first, not counted")
    parser.add_argument("--runs", type=int, default=100, help="runs of each counted")
    parser.add_argument("--block", type=int, default=10, help="runs of one command in a row")
    parser.add_argument("--copy", metavar="COMMAND",
                        help="the command on a copy of its program, which must read the same")
    parser.add_argument("csv")
    parser.add_argument("name")
    parser.add_argument("command")
    parser.add_argument("baseline_name")
    parser.add_argument("baseline")
    args = parser.parse_args()
    if args.runs < 1 or args.warmup < 0 or args.block < 1:
        parser.error("--runs and --block must be 1 or more, --warmup 0 or more")

    log_path = args.csv.removesuffix(".csv") + ".log"
    timing = tempfile.NamedTemporaryFile(suffix=".json", dir=os.path.dirname(args.csv) or ".")

    realtime = ["chrt", "--fifo", "1"] if os.environ.get("BENCH_REALTIME") == "1" else []

    def block(command, runs):
        """The times, in nanoseconds, of runs of the command in one call of hyperfine."""
        with open(log_path, "w") as log:
            done = subprocess.run(
                realtime + ["hyperfine", "-N", "--warmup", "1", "--runs", str(runs), "--style",
                            "none", "--output", "null", "--export-json", timing.name, command],
                stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=log, check=False)
        if done.returncode != 0:
            with open(log_path, errors="replace") as errors:
                sys.stderr.write(errors.read())
            sys.exit(f"pairs.py: {command} failed under hyperfine ({done.returncode})")
        with open(timing.name) as result:
            return [round(t * 1e9) for t in json.load(result)["results"][0]["times"]]

    def load():
        with open("/proc/loadavg") as averages:
            return " ".join(averages.read().split()[:3])

    sides = [("a", args.command), ("b", args.baseline)]
    if args.copy:
        sides.append(("c", args.copy))
    # The loading exec of each program, before any timing.
    for _, command in sides:
        subprocess.run(shlex.split(command), stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, check=False)
    load_before = load()
    if args.warmup > 0:
        for _, command in sides:
            block(command, args.warmup)
    times = {side: [] for side, _ in sides}  # each side's blocks, in turn
    order = []
    counted = 0
    while counted < args.runs:
        runs = max(2, min(args.block, args.runs - counted))
        # Every other round in the reverse order, so that no side always follows the same one.
        for side, command in sides if len(order) % (2 * len(sides)) == 0 else sides[::-1]:
            times[side].append(block(command, runs))
            order.append(side)
        counted += runs
    load_after = load()

    with open(args.csv, "w", newline="") as out:
        table = csv.writer(out)
        table.writerow([f"{args.name} ns", f"{args.baseline_name} ns"] +
                       (["copy ns"] if args.copy else []))
        for row in zip(*[[t for b in times[side] for t in b] for side, _ in sides]):
            table.writerow(row)
    ratios = neighbour_ratios(times["a"], times["b"], [s for s in order if s != "c"])
    median_a = statistics.median(t for b in times["a"] for t in b) / 1e6
    median_b = statistics.median(t for b in times["b"] for t in b) / 1e6
    print(summary(ratios))
    print(f"  medians: {args.name} {median_a:.3f} ms, {args.baseline_name} {median_b:.3f} ms;"
          f" load average (1, 5, 15 min) {load_before} before, {load_after} after")
    if args.copy:
        renamed = [{"a": "a", "c": "b"}[s] for s in order if s != "b"]
        check = neighbour_ratios(times["a"], times["c"], renamed)
        print(f"  {args.name} against a copy of itself, in the same turns: {summary(check)}")
        if abs(statistics.median(check) - 1) > TOLERANCE:
            print(f"  cannot measure: a program against a copy of itself reads"
                  f" {statistics.median(check):.3f} here now, beyond 1 +- {TOLERANCE}")
            sys.exit(3)


if __name__ == "__main__":
    main()
