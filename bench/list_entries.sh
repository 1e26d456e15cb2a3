#!/usr/bin/env bash
# List play with 1 to 20 entries, the player `true`, against the floor that runs the same
# commands: the ratio at each count, and what each entry costs (the slope of the medians'
# line over the counts) against what it costs the floor.
source "$(dirname "$0")/common.sh"
build floor_play
cd "$work"
unset COMSPEC
counts=(${COUNTS:-1 2 5 10 20})
# A block of a few runs for the long counts, of ten for the short, whose runs are as short
# as a random play's.
options_of() {
  if [ "$1" -ge 10 ]; then echo "--warmup 10 --runs ${RUNS:-150} --block 3"
  else echo "--warmup 10 --runs $((${RUNS:-150} * 2)) --block 10"; fi
}
mkdir -p entries
cd entries
for n in "${counts[@]}"; do
  mkdir -p "$n"
  {
    printf '%-30s' true
    for k in $(seq 1 "$n"); do printf '%-30s' "E$k.VOC"; done
    # The rest blank, as the dialogue saves them: past the file's end a record is NULs, an
    # entry that list play plays.
    for k in $(seq "$((n + 1))" 20); do printf '%-30s' ''; done
  } > "$n/SOLFARA.CFG"
done
for n in "${counts[@]}"; do
  fresh solfara="$solfara" copy="$solfara" floor="$programs/floor_play"
  echo "list play of $n against its floor:"
  # shellcheck disable=SC2046
  (cd "$n" && pairs "list_$n" $(options_of "$n") --copy "$bin/copy -L" "solfara -L" \
    "$bin/solfara -L" floor "$bin/floor $n")
done
# Each entry's cost: the least-squares slope of each side's median time over the counts.
python3 - "${counts[@]}" <<'PY'
import csv, statistics, sys
counts = [int(n) for n in sys.argv[1:]]
medians = {0: [], 1: []}
for n in counts:
    with open(f"{n}/list_{n}.csv") as f:
        rows = list(csv.reader(f))[1:]
    for side in (0, 1):
        medians[side].append(statistics.median(int(r[side]) for r in rows) / 1e6)
def slope(ys):
    mx, my = statistics.mean(counts), statistics.mean(ys)
    return sum((x - mx) * (y - my) for x, y in zip(counts, ys)) / sum((x - mx) ** 2 for x in counts)
a, b = slope(medians[0]), slope(medians[1])
print(f"each entry: solfara {a:.3f} ms, floor {b:.3f} ms, ratio {a / b:.3f}"
      f" (the slopes of the medians over {len(counts)} counts)")
PY
