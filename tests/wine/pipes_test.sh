#!/usr/bin/env bash
# solfara.exe under wine through pipes and files, side by side with the Linux build given the
# same arguments, answers and configuration: one case per run, named by the first argument.
set -euo pipefail
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"
need_linux_program
: "${RECORDER:?}" "${HOLDER:?}"

option_list="COMMAND LINE OPTIONS - \r\n -C  CONFIGURE PROGRAM\r\n -R  RANDOM PLAY (USED IN BOOTING)\r\n -L  PLAY ALL FILES IN LIST\r\n"

# One 30-byte record.
record() {
  printf '%-30.30s' "$1"
}

# A configuration: the player, then the entries, then blank records up to 21.
config() {
  local n=0
  for text in "$@"; do
    record "$text"
    n=$((n + 1))
  done
  while [ "$n" -lt 21 ]; do
    record ""
    n=$((n + 1))
  done
}

case_option_list() {
  # Each line: the arguments, as the shell splits them.
  local -a kArgs=("" "-x" "/C" "-CONFIG" "--help" "-C X" "-L -L")
  for args in "${kArgs[@]}"; do
    local w l
    w=$(folder win)
    l=$(folder linux)
    # shellcheck disable=SC2086
    win "$w" $args </dev/null >"$w/out"
    # shellcheck disable=SC2086
    linux "$l" $args </dev/null >"$l/out"
    has_bytes "option list for '$args'" "$w/out" "$option_list"
    same_files "option list for '$args' as on Linux" "$w/out" "$l/out"
    [ -e "$w/SOLFARA.CFG" ] && fail "'$args' made SOLFARA.CFG" || pass
  done
  # Through a pipe as through a file; and a quoted option is no option.
  local w
  w=$(folder pipe)
  win "$w" "-L " </dev/null | cat >"$w/out"
  has_bytes "option list through a pipe" "$w/out" "$option_list"
}

case_command_tail() {
  # The tail as typed at cmd.exe: blanks before the option are skipped, case does not
  # matter, quotes and a trailing blank make it no option.
  local exe
  exe=$(winpath "$SOLFARA_EXE")
  local w
  w=$(folder typed)
  config "" >"$w/SOLFARA.CFG"
  win_cmd "$w" "$exe   -l" </dev/null >"$w/out"
  has_bytes "three blanks, then -l: list play of nothing" "$w/out" ""
  win_cmd "$w" "$exe \"-L\"" </dev/null >"$w/out"
  has_bytes "\"-L\" in quotes" "$w/out" "$option_list"
  win_cmd "$w" "$exe -L " </dev/null >"$w/out"
  has_bytes "-L and a blank" "$w/out" "$option_list"
  win_cmd "$w" "$exe	-L" </dev/null >"$w/out"
  has_bytes "a tab, then -L" "$w/out" "$option_list"
  # Only the 126 characters DOS keeps of the tail count, as on Linux: an option that ends
  # past them is none.
  local -A after=([124]="" [125]="$option_list")  # what this many blanks, then -l, give
  local l blanks
  l=$(folder linux)
  config "" >"$l/SOLFARA.CFG"
  for n in "${!after[@]}"; do
    blanks=$(printf "%${n}s" '')
    win_cmd "$w" "$exe${blanks}-l" </dev/null >"$w/out"
    linux "$l" "${blanks}-l" </dev/null >"$l/out"
    has_bytes "$n blanks, then -l" "$w/out" "${after[$n]}"
    same_files "$n blanks, then -l, as on Linux" "$w/out" "$l/out"
  done
}

# Runs -C in a Windows and a Linux folder with the same answers and the same SOLFARA.CFG
# before, and compares what both print and leave.
configure_both() {
  local what=$1 answers=$2 before=${3:-}
  local w l
  w=$(folder win)
  l=$(folder linux)
  if [ -n "$before" ]; then
    printf "$before" >"$w/SOLFARA.CFG"
    printf "$before" >"$l/SOLFARA.CFG"
  fi
  printf "$answers" >"$work/answers"
  win "$w" -C <"$work/answers" >"$w/out"
  linux "$l" -C <"$work/answers" >"$l/out"
  same_files "$what: output" "$w/out" "$l/out"
  same_files "$what: SOLFARA.CFG" "$w/SOLFARA.CFG" "$l/SOLFARA.CFG"
  last=$w
}

case_configure() {
  local last
  configure_both "plain answers" '"sox, -q"\ra b.voc\rtwo.voc\r\r'
  has_bytes "plain answers: the records" "$last/SOLFARA.CFG" "$(config "sox, -q" "a b.voc" "two.voc")"
  configure_both "a refused answer, then edits" \
    ' a,b\rsoxx\x08 -q\tx\r  lead\rjunk\x1bok\x14.voc\r\x00\x01\x1a\r\r'
  configure_both "Backspace at the start, Ctrl+K, Ctrl+N, Ctrl+B" \
    'ab\x0bX\x0e!\rone two\x02\x02Z\r\r'
  local twenty="" k
  for k in $(seq 20); do twenty+="entry number $k.voc\r"; done
  configure_both "twenty entries" "player\r$twenty"
  has_bytes "twenty entries: the last record" <(tail -c 30 "$last/SOLFARA.CFG") \
    "$(record "entry number 20.voc")"
  configure_both "a break at entry 2" 'player\rone.voc\rtw\x03' "$(config old one)"
  has_bytes "a break leaves the file as it was" "$last/SOLFARA.CFG" "$(config old one)"
  configure_both "input ends at entry 3" 'player\rone\rtwo\rthr'
  configure_both "answers over 30 characters are cut" \
    "$(printf '%045d' 0)\r$(printf 'x%.0s' $(seq 44)).voc\r\r"
  local tail700
  tail700=$(printf 'T%.0s' $(seq 70))
  configure_both "a 700-byte file keeps its tail" 'p\ra\r\r' "$(config x y z)$tail700"
  has_bytes "a 700-byte file: its last 70 bytes" <(tail -c 70 "$last/SOLFARA.CFG") "$tail700"
}

# The lines the stand-in interpreter recorded.
recorded() {
  cat "$work/record" 2>/dev/null || true
}

case_playback() {
  local w exe rec
  exe=$(winpath "$SOLFARA_EXE")
  rec=$(literal "$(winpath "$RECORDER")")
  export SOLFARA_RECORD="$work/record"
  w=$(folder list)
  config "play -q" "one.voc" " two.voc" "3 & x" "" "never.voc" >"$w/SOLFARA.CFG"
  win_cmd "$w" "set COMSPEC=$(winpath "$RECORDER")&& $exe -L" </dev/null >"$w/out"
  has_bytes "list play prints nothing" "$w/out" ""
  has_bytes "list play: COMSPEC with /C and each play line, in order" <(recorded) \
    "\"$rec\" /C play -q one.voc\n\"$rec\" /C play -q  two.voc\n\"$rec\" /C play -q 3 & x\n"
  rm -f "$work/record"
  w=$(folder random)
  config "play" "only.voc" >"$w/SOLFARA.CFG"
  win_cmd "$w" "set COMSPEC=$(winpath "$RECORDER")&& $exe -r" </dev/null >"$w/out"
  has_bytes "random play of the one entry" <(recorded) "\"$rec\" /C play only.voc\n"
  rm -f "$work/record"
  # With nothing configured: the bell and the message, as on Linux.
  local l
  w=$(folder none)
  l=$(folder none-linux)
  config "play" >"$w/SOLFARA.CFG"
  config "play" >"$l/SOLFARA.CFG"
  win_cmd "$w" "set COMSPEC=$(winpath "$RECORDER")&& $exe -R" </dev/null >"$w/out"
  linux "$l" -R </dev/null >"$l/out"
  same_files "random play of nothing" "$w/out" "$l/out"
  has_bytes "random play of nothing runs nothing" <(recorded) ""
  # A missing SOLFARA.CFG is made empty; its records are NULs, cut from the command line.
  w=$(folder missing)
  win_cmd "$w" "set COMSPEC=$(winpath "$RECORDER")&& $exe -R" </dev/null >"$w/out"
  has_bytes "random play with no file runs /C and nothing" <(recorded) "\"$rec\" /C \n"
  has_bytes "random play with no file leaves it empty" "$w/SOLFARA.CFG" ""
}

case_system_interpreter() {
  # No COMSPEC: the system's cmd.exe, which echo prints through.
  local w exe
  exe=$(winpath "$SOLFARA_EXE")
  w=$(folder echo)
  config "echo" "one.voc" "two three.voc" >"$w/SOLFARA.CFG"
  win_cmd "$w" "set COMSPEC=&& $exe -L" </dev/null >"$w/out"
  has_bytes "cmd.exe echoes each entry" "$w/out" "one.voc\r\ntwo three.voc\r\n"
  win "$w" -L </dev/null >"$w/out"
  has_bytes "wine's own COMSPEC echoes them too" "$w/out" "one.voc\r\ntwo three.voc\r\n"
}

# The report of a failure, the same bytes as the Linux build's.
case_failures() {
  local w l exe
  exe=$(winpath "$SOLFARA_EXE")
  # SOLFARA.CFG a directory.
  for option in -L -R; do
    w=$(folder dir)
    l=$(folder dir-linux)
    mkdir "$w/SOLFARA.CFG" "$l/SOLFARA.CFG"
    win "$w" "$option" </dev/null >"$w/out"
    linux "$l" "$option" </dev/null >"$l/out"
    matches "$option with SOLFARA.CFG a directory" "$w/out" '^  Path/File access error in module SOLFARA  at address [0-9A-F]{4}:[0-9A-F]{4}  $'
    same_files "$option with SOLFARA.CFG a directory, as on Linux" "$w/out" "$l/out"
  done
  w=$(folder dir-c)
  l=$(folder dir-c-linux)
  mkdir "$w/SOLFARA.CFG" "$l/SOLFARA.CFG"
  printf 'p\ra\r\r' | win "$w" -C >"$w/out"
  printf 'p\ra\r\r' | linux "$l" -C >"$l/out"
  same_files "-C with SOLFARA.CFG a directory, as on Linux" "$w/out" "$l/out"
  # COMSPEC names no program, or a file that is no program.
  w=$(folder comspec)
  l=$(folder comspec-linux)
  config "play" "one.voc" >"$w/SOLFARA.CFG"
  config "play" "one.voc" >"$l/SOLFARA.CFG"
  win_cmd "$w" "set COMSPEC=Z:\\no\\such\\cmd.exe&& $exe -L" </dev/null >"$w/out"
  COMSPEC=/no/such/sh linux "$l" -L </dev/null >"$l/out"
  matches "a missing COMSPEC" "$w/out" '^  Illegal function call in module SOLFARA  at address'
  same_files "a missing COMSPEC, as on Linux" "$w/out" "$l/out"
  printf 'not a program\r\n' >"$w/text.exe"
  win_cmd "$w" "set COMSPEC=$(winpath "$w/text.exe")&& $exe -R" </dev/null >"$w/out"
  matches "a COMSPEC that is no program" "$w/out" '^  Illegal function call in module SOLFARA'
}

# COMSPEC as the environment holds it: a trailing blank names no file, on both hosts, and a
# folder outside code page 437 is started by its own name.
case_comspec_names() {
  local w l exe
  exe=$(winpath "$SOLFARA_EXE")
  export SOLFARA_RECORD="$work/record"
  w=$(folder blank)
  l=$(folder blank-linux)
  config "play" "one.voc" >"$w/SOLFARA.CFG"
  config "play" "one.voc" >"$l/SOLFARA.CFG"
  # cmd's set keeps the blank before && in the value.
  win_cmd "$w" "set COMSPEC=$(winpath "$RECORDER") && $exe -R" </dev/null >"$w/out"
  printf '#!/bin/sh\n' >"$l/rec"
  chmod +x "$l/rec"
  COMSPEC="$l/rec " linux "$l" -R </dev/null >"$l/out"
  matches "a COMSPEC with a trailing blank" "$w/out" '^  Illegal function call in module SOLFARA  at address'
  same_files "a COMSPEC with a trailing blank, as on Linux" "$w/out" "$l/out"
  has_bytes "a COMSPEC with a trailing blank runs nothing" <(recorded) ""
  w=$(folder unicode)
  mkdir "$w/Łódź"
  cp "$RECORDER" "$w/Łódź/rec.exe"
  config "play" "only.voc" >"$w/SOLFARA.CFG"
  win_cmd "$w" "set COMSPEC=$(winpath "$w/Łódź/rec.exe")&& $exe -R" </dev/null >"$w/out"
  has_bytes "a COMSPEC in a folder outside code page 437 runs" "$w/out" ""
  has_bytes "it is started by its own name" <(recorded) \
    "\"$(literal "$(winpath "$w/Łódź/rec.exe")")\" /C play only.voc\n"
}

# cmd.exe hands the program the blank before a redirection: "-R " is no option and plays
# nothing; with no blank before it, or the redirection in front, it plays.
case_cmd_redirection() {
  local w exe rec line
  exe=$(winpath "$SOLFARA_EXE")
  rec=$(literal "$(winpath "$RECORDER")")
  export SOLFARA_RECORD="$work/record"
  for line in "$exe -R > NUL" "$exe -R>NUL" ">NUL $exe -R" "$exe -R && echo done"; do
    w=$(folder redirected)
    config "play" "only.voc" >"$w/SOLFARA.CFG"
    rm -f "$work/record"
    win_cmd "$w" "set COMSPEC=$(winpath "$RECORDER")&& $line" </dev/null >"$w/out"
    case $line in
      *" > NUL" | *" && echo done")
        has_bytes "$line plays nothing" <(recorded) "" ;;
      *)
        has_bytes "$line plays" <(recorded) "\"$rec\" /C play only.voc\n" ;;
    esac
  done
  # The option list is what "-R " printed.
  w=$(folder joined)
  config "play" "only.voc" >"$w/SOLFARA.CFG"
  rm -f "$work/record"
  win_cmd "$w" "set COMSPEC=$(winpath "$RECORDER")&& $exe -R && echo done" </dev/null >"$w/out"
  matches "-R && echo done prints the list of options, then done" "$w/out" '^COMMAND LINE OPTIONS - '
}

case_held_unshared() {
  # Another program holds SOLFARA.CFG with no sharing: every open is a sharing violation.
  local w pid
  w=$(folder held)
  config "play" "one.voc" >"$w/SOLFARA.CFG"
  mkfifo "$work/hold"
  (cd "$w" && exec "$WINE64" "$HOLDER" SOLFARA.CFG <"$work/hold" >"$work/held") &
  pid=$!
  exec 7>"$work/hold"
  if wait_for_text "$work/held" held; then
    win "$w" -L </dev/null >"$w/out"
    matches "-L while the file is held" "$w/out" '^  Permission denied in module SOLFARA  at address [0-9A-F]{4}:[0-9A-F]{4}  $'
    printf 'p\ra\r\r' | win "$w" -C >"$w/out"
    matches "-C while the file is held" "$w/out" 'Permission denied in module SOLFARA  at address [0-9A-F]{4}:[0-9A-F]{4}  $'
  else
    fail "the file was never held"
  fi
  exec 7>&-
  wait "$pid"
  has_bytes "the held file is unchanged" "$w/SOLFARA.CFG" "$(config "play" "one.voc")"
}

case_disk_full() {
  # A full disk of its own: a small tmpfs, filled before the save.
  mount="$work/full"
  mkdir -p "$mount"
  if ! mount -t tmpfs -o size=64k solfara-full "$mount" 2>/dev/null; then
    echo "a tmpfs cannot be mounted here (needs root): skipped"
    exit 77
  fi
  trap 'umount "$mount"; rm -rf "$work"' EXIT
  trap 'exit 1' TERM INT  # a timeout's signal also unmounts it
  mkdir "$mount/w" "$mount/l"
  head -c 1M /dev/zero >"$mount/filler" 2>/dev/null || true
  printf 'player\rone.voc\r\r' | win "$mount/w" -C >"$work/w.out"
  printf 'player\rone.voc\r\r' | linux "$mount/l" -C >"$work/l.out"
  matches "a full disk" "$work/w.out" 'Disk full in module SOLFARA  at address [0-9A-F]{4}:[0-9A-F]{4}  $'
  same_files "a full disk, as on Linux" "$work/w.out" "$work/l.out"
}

"case_$1"
finish
