#!/usr/bin/env bash
# The dialogue with 20 entries and the player `true`, its answers and its screen redirected,
# saving over a configuration that is there, against a C program that reads the same answers,
# writes the same screen and saves the same bytes with the same guarantees (bench/floor_save.c).
# Both run from the same shell line that gives them the answers (hyperfine runs no shell of
# its own), whose start both sides share: the medians' difference is the program's cost.
source "$(dirname "$0")/common.sh"
build floor_save
cd "$work"
mkdir -p save
cd save
{
  printf 'true\r'
  for k in $(seq 1 20); do printf 'E%d.VOC\r' "$k"; done
} > answers
options=(--warmup 10 --runs "${RUNS:-600}" --block 5)
# on NAME: the shell line that runs $bin/NAME -C on the answers.
on() { echo "/bin/sh -c 'exec $bin/$1 -C < answers > /dev/null'"; }
"$solfara" -C < answers > /dev/null  # the configuration every run saves over
fresh solfara="$solfara" copy="$solfara" floor="$programs/floor_save"
echo "the dialogue's save against its floor:"
pairs save "${options[@]}" --copy "$(on copy)" "solfara -C" "$(on solfara)" floor "$(on floor)"
# The same in counts that the machine's load does not move, the shell line's included.
python3 "$root/bench/counts.py" "the dialogue's save" "$(on solfara)"
python3 "$root/bench/counts.py" "its floor" "$(on floor)"
