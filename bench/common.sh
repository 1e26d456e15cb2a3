# Shared by the benchmarks: building the program and the benchmarks' own programs, and the
# ratios of medians.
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

# ratio CSV NAME: the median of the command called NAME over the median of the other.
ratio() {
  awk -F, -v first="$2" '
    function name(   n, k) {  # the fields before the last seven, unquoted
      n = $1
      for (k = 2; k <= NF - 7; ++k) n = n "," $k
      if (n ~ /^".*"$/) { n = substr(n, 2, length(n) - 2); gsub(/""/, "\"", n) }
      return n
    }
    NR > 1 { if (name() == first) { a = $(NF - 4); an = name() } else { b = $(NF - 4); bn = name() } }
    END { printf "ratio %.3f (medians: %s %.3f ms, %s %.3f ms)\n", a / b, an, a * 1000, bn, b * 1000 }' "$1"
}

# rounds NAME HYPERFINE-OPTIONS... COMMAND-NAME COMMAND BASELINE-NAME BASELINE: five rounds of
# the two run side by side, each round's ratio in NAME.rounds; shown is the round whose ratio
# is the median. The machine's drift between two long runs is larger than the difference
# measured, so the ratio is the median of the rounds'; every other round runs the baseline
# first, so that neither gains from its place.
rounds() {
  local name=$1 round
  shift
  local options=("${@:1:$#-4}") a_name=${*: -4:1} a=${*: -3:1} b_name=${*: -2:1} b=${*: -1}
  for round in 1 2 3 4 5; do
    local order=(-n "$a_name" "$a" -n "$b_name" "$b")
    if ((round % 2 == 0)); then order=(-n "$b_name" "$b" -n "$a_name" "$a"); fi
    if ! hyperfine -N "${options[@]}" "${order[@]}" --export-csv "$name.$round.csv" \
        >"$name.$round.log" 2>&1; then
      cat "$name.$round.log"
      return 1
    fi
    ratio "$name.$round.csv" "$a_name"
  done >"$name.rounds"
  sort -k2,2n "$name.rounds" |
    awk '{line[NR] = $0} END {m = line[int((NR + 1) / 2)]; sub(/^ratio [0-9.]+/, "&, the median of " NR " rounds", m); print m}'
}
