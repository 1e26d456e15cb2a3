# Shared by the benchmarks: building the program and its floors, and the ratio of medians.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
work=${BENCH_DIR:-$root/build/bench}
mkdir -p "$work"
"$root/scripts/install-deps"
cmake -S "$root" -B "$root/build/release" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$root/build/release" -j "$(nproc)" --target solfara >/dev/null
solfara=$root/build/release/solfara

# floor NAME SOURCE: builds a static C floor program.
floor() { cc -O2 -static -o "$work/$1" "$root/bench/$2"; }

# ratio CSV: the median of the first command over the median of the second.
ratio() {
  awk -F, 'NR==2{a=$4; an=$1} NR==3{b=$4; bn=$1} END{printf "median %s: %.3f ms, %s: %.3f ms, ratio %.3f\n", an, a*1000, bn, b*1000, a/b}' "$1"
}
