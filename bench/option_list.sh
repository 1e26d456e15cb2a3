#!/usr/bin/env bash
# The whole process printing the option list to /dev/null, against a static
# program that writes the same four lines.
source "$(dirname "$0")/common.sh"
build floor_option_list
cd "$work"
echo "option list against its floor: $(pairs option_list --warmup 100 --runs "${RUNS:-1000}" \
  solfara "$solfara" floor "$programs/floor_option_list")"
