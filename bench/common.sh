# Shared by the benchmarks: building the program and the benchmarks' own programs, and the
# timing of a command against a baseline.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$root/scripts/jobs.sh"
work=${BENCH_DIR:-$root/build/bench}
mkdir -p "$work"
"$root/scripts/install-deps"
release=$root/build/release
cmake -S "$root" -B "$release" -DCMAKE_BUILD_TYPE=Release >/dev/null
solfara=$release/solfara
programs=$release/bench

# build TARGET...: the program and the benchmark programs named (floors, terminal_traffic).
build() { cmake --build "$release" -j "$jobs" --target solfara "$@" >/dev/null; }

# pairs NAME [--warmup N] [--runs N] COMMAND-NAME COMMAND BASELINE-NAME BASELINE: the command
# timed against the baseline with hyperfine, the two in turn in short blocks of runs, and the
# median of the ratios of neighbouring blocks with their spread and the load average
# (bench/pairs.py); each run's time in NAME.csv.
pairs() {
  python3 "$root/bench/pairs.py" "$1.csv" "${@:2}"
}
