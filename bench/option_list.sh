#!/usr/bin/env bash
# The whole process printing the option list to /dev/null, against a C program, linked to the
# C library as the program is, that writes the same four lines; and against a C++ program
# linked as the program is that writes them, whose own cost over the C one is the C++
# runtime's start.
source "$(dirname "$0")/common.sh"
build floor_option_list floor_option_list_cxx
cd "$work"
options=(--warmup 100 --runs "${RUNS:-2000}")
fresh solfara="$solfara" copy="$solfara" floor="$programs/floor_option_list"
echo "option list against its floor:"
pairs option_list "${options[@]}" --copy "$bin/copy" solfara "$bin/solfara" floor "$bin/floor"
fresh solfara="$solfara" copy="$solfara" floor="$programs/floor_option_list_cxx"
echo "option list against the C++ floor:"
pairs option_list_cxx "${options[@]}" --copy "$bin/copy" solfara "$bin/solfara" \
  "C++ floor" "$bin/floor"
fresh floor="$programs/floor_option_list_cxx" copy="$programs/floor_option_list_cxx" \
  c="$programs/floor_option_list"
echo "the C++ floor against the C floor:"
pairs floors "${options[@]}" --copy "$bin/copy" "C++ floor" "$bin/floor" "C floor" "$bin/c"
# The same in counts that the machine's load does not move.
python3 "$root/bench/counts.py" "the option list" "$solfara"
python3 "$root/bench/counts.py" "the C floor" "$programs/floor_option_list"
python3 "$root/bench/counts.py" "the C++ floor" "$programs/floor_option_list_cxx"
