#!/usr/bin/env bash
# What list play with 20 entries asks of the terminal: cursor questions and mode changes.
source "$(dirname "$0")/common.sh"
cmake --build "$root/build/release" -j "$(nproc)" --target list_traffic >/dev/null
"$root/build/release/tests/list_traffic"
