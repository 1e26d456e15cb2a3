#!/usr/bin/env bash
# The whole process printing the option list to /dev/null, against a C program, linked to the
# C library as the program is, that writes the same four lines; and against a C++ program
# linked as the program is that writes them, whose own cost over the C one is the C++
# runtime's start. Run by bench/option_list_pty.sh on a pseudo-terminal (BENCH_TERMINAL=1),
# where /dev/null is the terminal, the same comparisons are made there and named so.
source "$(dirname "$0")/common.sh"
build floor_option_list floor_option_list_cxx
cd "$work"
name="" where=""
if [ "${BENCH_TERMINAL:-0}" = 1 ]; then
  if ! { [ -t 0 ] && [ -t 1 ] && [ -t 2 ]; } </dev/null >/dev/null 2>&1; then
    echo "option_list.sh: /dev/null is not the terminal here" >&2
    exit 1
  fi
  name=_pty where=" on a terminal"
fi
options=(--warmup 100 --runs "${RUNS:-2000}")
fresh solfara="$solfara" copy="$solfara" floor="$programs/floor_option_list"
echo "option list$where against its floor:"
pairs "option_list$name" "${options[@]}" --copy "$bin/copy" solfara "$bin/solfara" \
  floor "$bin/floor"
fresh solfara="$solfara" copy="$solfara" floor="$programs/floor_option_list_cxx"
echo "option list$where against the C++ floor:"
pairs "option_list_cxx$name" "${options[@]}" --copy "$bin/copy" solfara "$bin/solfara" \
  "C++ floor" "$bin/floor"
fresh floor="$programs/floor_option_list_cxx" copy="$programs/floor_option_list_cxx" \
  c="$programs/floor_option_list"
echo "the C++ floor against the C floor$where:"
pairs "floors$name" "${options[@]}" --copy "$bin/copy" "C++ floor" "$bin/floor" "C floor" \
  "$bin/c"
# The same in counts that the machine's load does not move.
python3 "$root/bench/counts.py" "the option list" "$solfara"
python3 "$root/bench/counts.py" "the C floor" "$programs/floor_option_list"
python3 "$root/bench/counts.py" "the C++ floor" "$programs/floor_option_list_cxx"
