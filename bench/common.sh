# Shared by the benchmarks: building the program and the benchmarks' own programs, the two
# sides of a comparison put on one footing, and the timing of a command against a baseline.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$root/scripts/jobs.sh"
source "$root/scripts/builds.sh"
work=${BENCH_DIR:-$root/build/bench}
mkdir -p "$work"
release=$root/build/release
# The program as the packages ship it, built as the tests build it; once for a benchmark that
# goes on in a setting of its own (bench/on_pty.py), started again there as BENCH_BUILT=1.
if [ "${BENCH_BUILT:-0}" != 1 ]; then
  "$root/scripts/install-deps"
  (cd "$root" && configure_linux "$release")
fi
solfara=$release/solfara
programs=$release/bench
# The copies that are timed.
bin=$work/programs

# build TARGET...: the program and the benchmark programs named (floors, terminal_traffic).
build() {
  [ "${BENCH_BUILT:-0}" = 1 ] || cmake --build "$release" -j "$jobs" --target solfara "$@" >/dev/null
}

# fresh NAME=PROGRAM...: a fresh copy of each program as $bin/NAME, written to disk and dropped
# from the page cache, for the first run of each to load (bench/fresh.py). The same program
# starts at different speeds as its pages sit in the cache (as the linker wrote it, as cp
# wrote it, as an exec loaded it): every side of a comparison is timed from such a copy. The
# shared libraries (the C library, libm) and /bin/sh are the system's, common to both sides.
fresh() { python3 "$root/bench/fresh.py" "$bin" "$@"; }

# pairs NAME [--warmup N] [--runs N] [--copy COMMAND] COMMAND-NAME COMMAND BASELINE-NAME
# BASELINE: the command timed against the baseline with hyperfine, the two in turn in short
# blocks of runs, and the median of the ratios of neighbouring blocks with their spread and
# the load average (bench/pairs.py); each run's time in NAME.csv. With --copy, the command on
# a fresh copy of its program takes its turn too, and must read the same as the command within
# 0.01: otherwise the benchmark cannot measure here now, says so and stops (exit 1).
# A benchmark of many comparisons that sets keep_going=1 goes on to the next one, and ends with
# cannot_measure (1 when any could not) as its status.
cannot_measure=0
pairs() {
  local status=0
  python3 "$root/bench/pairs.py" "$1.csv" "${@:2}" || status=$?
  if [ "$status" -eq 3 ]; then
    echo "the benchmark cannot measure here now: its two sides differ with nothing between them" >&2
    cannot_measure=1
    [ "${keep_going:-0}" = 1 ] && return 0
    exit 1
  fi
  return "$status"
}
