#!/usr/bin/env bash
# What a terminal that never answers the cursor question costs output that only prints:
# the option list, the not-configured message and a failure report with its key prompt,
# each run on a pseudo-terminal that never answers against one that answers at once. Both
# sides run the one program (terminal_traffic starts the build's own), so they stand on one
# footing by construction; the check runs a fresh copy of terminal_traffic in turn with them.
source "$(dirname "$0")/common.sh"
build terminal_traffic
cd "$work"
options=(--warmup 5 --runs "${RUNS:-50}")
for run in list unconfigured failure; do
  fresh traffic="$programs/terminal_traffic" copy="$programs/terminal_traffic"
  echo "$run, silent against answering:"
  pairs "silent_$run" "${options[@]}" --copy "$bin/copy once silent $run" \
    silent "$bin/traffic once silent $run" answering "$bin/traffic once answering $run"
done
