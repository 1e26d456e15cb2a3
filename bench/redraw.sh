#!/usr/bin/env bash
# Bytes written to the terminal while a 60-character line is typed and edited,
# against redrawing the whole line after every key.
source "$(dirname "$0")/common.sh"
build terminal_traffic
"$programs/terminal_traffic" redraw
