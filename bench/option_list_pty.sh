#!/usr/bin/env bash
# The option list on a pseudo-terminal: bench/option_list.sh with the standard input, output
# and error of every run of every side (hyperfine's, the loading exec's, the counts') on the
# terminal as a user's shell gives them, its controlling terminal, in its foreground. The C
# floor writes the same four lines to it in one write. The terminal is set up once, by
# bench/on_pty.py, which runs bench/option_list.sh on it past the build and reads away what
# the runs write as it comes. Needs root, for the mount namespace that makes /dev/null the
# terminal.
source "$(dirname "$0")/common.sh"
build floor_option_list floor_option_list_cxx
BENCH_BUILT=1 BENCH_TERMINAL=1 exec python3 "$root/bench/on_pty.py" "$BASH" \
  "$root/bench/option_list.sh"
