#!/usr/bin/env bash
# What list play with 20 entries asks of the terminal: cursor questions and mode changes.
source "$(dirname "$0")/common.sh"
build terminal_traffic
"$programs/terminal_traffic" list
