# Shared by the benchmarks: building the program and the benchmarks' own programs, and the
# ratios of medians.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
work=${BENCH_DIR:-$root/build/bench}
mkdir -p "$work"
"$root/scripts/install-deps"
release=$root/build/release
cmake -S "$root" -B "$release" -DCMAKE_BUILD_TYPE=Release >/dev/null
solfara=$release/solfara
programs=$release/bench

# build TARGET...: the program and the benchmark programs named (floors, terminal_traffic).
build() { cmake --build "$release" -j "$(nproc)" --target solfara "$@" >/dev/null; }

# ratio CSV: the median of the first command over the median of the second.
ratio() {
  awk -F, '
    function name(   n, k) {  # the fields before the last seven, unquoted
      n = $1
      for (k = 2; k <= NF - 7; ++k) n = n "," $k
      if (n ~ /^".*"$/) { n = substr(n, 2, length(n) - 2); gsub(/""/, "\"", n) }
      return n
    }
    NR == 2 { a = $(NF - 4); an = name() }
    NR == 3 { b = $(NF - 4); bn = name() }
    END { printf "ratio %.3f (medians: %s %.3f ms, %s %.3f ms)\n", a / b, an, a * 1000, bn, b * 1000 }' "$1"
}

# rounds NAME HYPERFINE-OPTIONS... COMMAND BASELINE: five rounds of the two run side by side,
# each round's ratio in NAME.rounds; shown is the round whose ratio is the median. The machine's
# drift between two long runs is larger than the difference measured, so the ratio is the
# median of the rounds'.
rounds() {
  local name=$1 round
  shift
  for round in 1 2 3 4 5; do
    if ! hyperfine -N "$@" --export-csv "$name.$round.csv" >"$name.$round.log" 2>&1; then
      cat "$name.$round.log"
      return 1
    fi
    ratio "$name.$round.csv"
  done >"$name.rounds"
  sort -k2,2n "$name.rounds" |
    awk '{line[NR] = $0} END {m = line[int((NR + 1) / 2)]; sub(/^ratio [0-9.]+/, "&, the median of " NR " rounds", m); print m}'
}
