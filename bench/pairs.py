#!/usr/bin/env python3
"""Times a command against a baseline with hyperfine, the two in turn (a short block of runs
of the command, one of the baseline, one of the command, ...), and prints the median of the
ratios of neighbouring blocks with their spread, the medians of the two times and the load
average. Each block of the command is set against the baseline's block right after it and
the one right before it, so that neither gains from its place; a change of the machine's
load moves two neighbouring blocks alike, so it hardly moves their ratio. A block is one call
of hyperfine (no shell, one warm-up run, its runs timed as hyperfine times them), with
standard input and output on /dev/null; a block's time is the median of its runs. A single
run timed by a fresh hyperfine is mostly hyperfine's own start, so blocks are kept short
rather than single.

usage: pairs.py [--warmup N] [--runs N] [--block N] CSV NAME COMMAND BASELINE-NAME BASELINE

--runs is the number of runs of each counted, in blocks of --block; --warmup is the number of
runs of each before them, not counted. CSV gets every counted run's time in nanoseconds.
"""
import argparse
import csv
import json
import os
import statistics
import subprocess
import sys
import tempfile


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--warmup", type=int, default=10, help="runs of each first, not counted")
    parser.add_argument("--runs", type=int, default=100, help="runs of each counted")
    parser.add_argument("--block", type=int, default=10, help="runs of one command in a row")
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

    def block(command, runs):
        """The times, in nanoseconds, of runs of the command in one call of hyperfine."""
        with open(log_path, "w") as log:
            done = subprocess.run(
                ["hyperfine", "-N", "--warmup", "1", "--runs", str(runs), "--style", "none",
                 "--output", "null", "--export-json", timing.name, command],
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

    load_before = load()
    if args.warmup > 0:
        block(args.command, args.warmup)
        block(args.baseline, args.warmup)
    blocks = []  # (the command's times, the baseline's times), in turn
    counted = 0
    while counted < args.runs:
        runs = max(2, min(args.block, args.runs - counted))
        blocks.append((block(args.command, runs), block(args.baseline, runs)))
        counted += runs
    load_after = load()

    with open(args.csv, "w", newline="") as out:
        table = csv.writer(out)
        table.writerow([f"{args.name} ns", f"{args.baseline_name} ns"])
        for a, b in blocks:
            table.writerows(zip(a, b))
    medians = [(statistics.median(a), statistics.median(b)) for a, b in blocks]
    # Each block of the command against the baseline's after it, then against the one before.
    ratios = [a / b for a, b in medians] + [a / b for (a, _), (_, b) in zip(medians[1:], medians)]
    ratios.sort()
    quartiles = statistics.quantiles(ratios, n=4) if len(ratios) > 1 else ratios * 3
    median_a = statistics.median(t for a, _ in blocks for t in a) / 1e6
    median_b = statistics.median(t for _, b in blocks for t in b) / 1e6
    print(f"ratio {statistics.median(ratios):.3f}, the median of {len(ratios)} neighbouring"
          f" blocks' ratios (quartiles {quartiles[0]:.3f} and {quartiles[2]:.3f},"
          f" range {ratios[0]:.3f} to {ratios[-1]:.3f})")
    print(f"  medians: {args.name} {median_a:.3f} ms, {args.baseline_name} {median_b:.3f} ms;"
          f" load average (1, 5, 15 min) {load_before} before, {load_after} after")


if __name__ == "__main__":
    main()
