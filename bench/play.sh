#!/usr/bin/env bash
# Random play and list play with the player `true`, against floors that only
# run the same commands, and against what a user would otherwise write: a shell
# pipeline for random play, a shell loop for list play.
source "$(dirname "$0")/common.sh"
build floor_play
cd "$work"
unset COMSPEC
# A configuration of the player `true` and 20 entries, and the same list as text.
{
  printf '%-30s' true
  for k in $(seq 1 20); do printf '%-30s' "E$k.VOC"; done
} > SOLFARA.CFG
seq 1 20 | sed 's/.*/E&.VOC/' > list.txt
random=(--warmup 30 --runs "${RUNS:-1000}")
list=(--warmup 10 --runs "$((${RUNS:-1000} / 4))" --block 3)

fresh solfara="$solfara" copy="$solfara" floor="$programs/floor_play"
echo "random play against its floor:"
pairs random "${random[@]}" --copy "$bin/copy -R" "solfara -R" "$bin/solfara -R" \
  floor "$bin/floor"
fresh solfara="$solfara" copy="$solfara" floor="$programs/floor_play"
echo "list play against its floor:"
pairs list "${list[@]}" --copy "$bin/copy -L" "solfara -L" "$bin/solfara -L" floor "$bin/floor 20"
# The commands a user would write run only the system's programs, the same for every run.
fresh solfara="$solfara" copy="$solfara"
echo "random play against a pipeline:"
pairs pipeline "${random[@]}" --copy "$bin/copy -R" "solfara -R" "$bin/solfara -R" \
  "sh -c 'true \"\$(shuf -n 1 list)\"'" "/bin/sh -c 'true \"\$(shuf -n 1 list.txt)\"'"
fresh solfara="$solfara" copy="$solfara"
echo "list play against a shell loop:"
pairs loop "${list[@]}" --copy "$bin/copy -L" "solfara -L" "$bin/solfara -L" \
  "while read f; do sh -c \"true \$f\"; done < list" \
  "/bin/sh -c 'while read f; do sh -c \"true \$f\"; done < list.txt'"

# The same in counts that the machine's load does not move.
python3 "$root/bench/counts.py" "random play" "$solfara -R"
python3 "$root/bench/counts.py" "its floor" "$programs/floor_play"
python3 "$root/bench/counts.py" "list play" "$solfara -L"
python3 "$root/bench/counts.py" "its floor" "$programs/floor_play 20"

# Each player's start: the signal calls its child makes before the exec, against the signals
# the program took from their default (only those need the default again).
strace -f -qq -o calls -e trace=rt_sigaction,rt_sigprocmask,execve "$solfara" -L </dev/null >/dev/null
awk '
  NR == 1 { main = $1 }
  # The program itself: a signal whose old action was the default and whose new one is not.
  $1 == main && /rt_sigaction\(/ && !/^[0-9]+ +rt_sigaction\([A-Z0-9_+]+, \{sa_handler=SIG_DFL/ &&
      /\}, \{sa_handler=SIG_DFL/ {
    name = $2; sub(/^rt_sigaction\(/, "", name); sub(/,.*/, "", name); taken[name] = 1
  }
  # A player, up to its exec.
  $1 != main && !($1 in started) {
    if ($2 ~ /^rt_sigaction/) ++actions
    else if ($2 ~ /^rt_sigprocmask/) ++masks
    else if ($2 ~ /^execve/) { started[$1] = 1; ++players }
  }
  END {
    for (name in taken) ++n
    printf "signal calls before each player'\''s exec: %.1f rt_sigaction, %.1f rt_sigprocmask", \
      actions / players, masks / players
    printf " (%d players); signals the program took from their default: %d\n", players, n
  }' calls
