#!/usr/bin/env bash
# The whole process printing the option list to /dev/null, against a static
# program that writes the same four lines.
source "$(dirname "$0")/common.sh"
floor floor_option_list floor_option_list.c
cd "$work"
hyperfine -N --warmup 200 --runs "${RUNS:-2000}" --export-csv option_list.csv \
  --output=null "$solfara" "$work/floor_option_list" >/dev/null
ratio option_list.csv
