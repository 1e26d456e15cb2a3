#!/usr/bin/env bash
# Random play and list play with the player `true`, against floors that only
# run the same commands, and random play against the shell pipeline a user
# would otherwise write.
source "$(dirname "$0")/common.sh"
floor floor_play floor_play.c
cd "$work"
unset COMSPEC
# A configuration of the player `true` and 20 entries, and the same list as text.
{
  printf '%-30s' true
  for k in $(seq 1 20); do printf '%-30s' "E$k.VOC"; done
} > SOLFARA.CFG
seq 1 20 | sed 's/.*/E&.VOC/' > list.txt
runs=${RUNS:-300}

hyperfine -N --warmup 30 --runs "$runs" --export-csv random.csv \
  "$solfara -R" "$work/floor_play" >/dev/null 2>&1
echo "random play against its floor:    $(ratio random.csv)"

hyperfine -N --warmup 10 --runs "$((runs / 5))" --export-csv list.csv \
  "$solfara -L" "$work/floor_play 20" >/dev/null 2>&1
echo "list play against its floor:      $(ratio list.csv)"

hyperfine -N --warmup 30 --runs "$runs" --export-csv pipeline.csv \
  "$solfara -R" "/bin/sh -c 'true \"\$(shuf -n 1 list.txt)\"'" >/dev/null 2>&1
echo "random play against a pipeline:   $(ratio pipeline.csv)"
