#!/usr/bin/env bash
# What a terminal that never answers the cursor question costs output that only prints:
# the option list, the not-configured message and a failure report with its key prompt,
# each run on a pseudo-terminal that never answers against one that answers at once.
source "$(dirname "$0")/common.sh"
build terminal_traffic
cd "$work"
for run in list unconfigured failure; do
  echo "$run, silent against answering: $(pairs "silent_$run" --warmup 5 --runs "${RUNS:-50}" \
    silent "$programs/terminal_traffic once silent $run" \
    answering "$programs/terminal_traffic once answering $run")"
done
