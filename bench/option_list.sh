#!/usr/bin/env bash
# The whole process printing the option list to /dev/null, against a static
# program that writes the same four lines.
source "$(dirname "$0")/common.sh"
floor floor_option_list floor_option_list.c
cd "$work"
# Rounds of side-by-side runs: the machine's drift between two long runs is larger than
# the difference measured, so the ratio is the median of the rounds'.
for round in 1 2 3 4 5; do
  hyperfine -N --warmup 100 --runs "${RUNS:-1000}" --export-csv "option_list.$round.csv" \
    --output=null "$solfara" "$work/floor_option_list" >/dev/null
  ratio "option_list.$round.csv"
done | tee option_list.rounds
awk '{print $NF}' option_list.rounds | sort -n | awk '{r[NR]=$1} END{printf "median ratio of %d rounds: %.3f\n", NR, r[int((NR+1)/2)]}'
