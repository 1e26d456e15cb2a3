#!/usr/bin/env bash
# One case folder of tests/cases run on solfara.exe under wine, as the other hosts run it: read
# by the format's one parser, the Linux build's case_reader (tests/cases/case_format.h says
# what each file holds), which lays out its settings, its keys as wine's console reads them,
# its files and what each check expects; run through files and a pipe when no keys are typed,
# else on wine's console in a tmux window of the case's size, each key typed once the program
# has taken the one before. A failing case names itself, the host and each file that differs,
# both sides shown. Argument: the case's folder. Ends with 77 when the case's skip file names
# wine.
set -euo pipefail
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"
: "${RECORDER:?}" "${STARTER:?}" "${HOLDER:?}" "${CASE_READER:?}"
# Text in this script (the keys, the screen) is UTF-8, whatever the caller's locale.
export LC_ALL=C.UTF-8

case_dir=${1:?the case folder}
name=$(basename "$case_dir")
where="case $name on wine"

# A case that cannot be run as it stands: its folder is wrong.
broken() {
  echo "$where: $*"
  exit 1
}

# The case as its one parser reads it: $laid holds it laid out (case_reader.cpp), and its
# settings come from there.
laid=$work/case
[ -x "$CASE_READER" ] || broken "the Linux build's case_reader is missing: $CASE_READER (scripts/test builds it first)"
"$CASE_READER" "$case_dir" "$laid" 2>"$work/reader" || broken "$(cat "$work/reader")"
# shellcheck source=/dev/null
source "$laid/case.sh"
has() {
  [ -e "$laid/$1" ]
}

if [ -n "${skipped[wine]+set}" ]; then
  echo "$where: skipped:${skipped[wine]}"
  exit 77
fi

socket=solfara-case-$$

# What the run leaves is removed at its end, a timeout's signal too: the window and its
# programs, and the folder, a file made immutable included.
immutable=
clean_up() {
  tmux_ kill-server 2>/dev/null || true
  [ -z "$immutable" ] || chattr -i "$immutable"
  rm -rf "$work"
}
trap clean_up EXIT
trap 'exit 1' TERM INT

# A file the program may not write. Wine shows a file no one may write as read-only, and
# refuses to write it, but for root, who may write any file: for root it is made immutable
# too, where the file system can.
read_only() {
  chmod a-w "$1"
  [ "$(id -u)" -eq 0 ] || return 0
  if ! chattr +i "$1" 2>/dev/null; then
    echo "$where: skipped: root may write any file, and this file system cannot make one immutable"
    exit 77
  fi
  immutable=$1
}

# The run's folder: its SOLFARA.CFG as the case has it before, or a folder of that name; and
# the further files.
dir=$(folder run)
has cfg-before && cp "$laid/cfg-before" "$dir/SOLFARA.CFG"
case $cfg_state in
  '' | held-unshared | held-sharing-reading | held-sharing-writing) ;;
  folder) mkdir "$dir/SOLFARA.CFG" ;;
  read-only) read_only "$dir/SOLFARA.CFG" ;;
  *) broken "no cfg-state named $cfg_state" ;;
esac
[ -d "$laid/files" ] && cp -R "$laid/files/." "$dir/"

# COMSPEC: the recording interpreter, a file that is not there, or the recorder's name with
# a blank after it.
recorder=$(winpath "$RECORDER")
case $interpreter in
  recorder) comspec=$recorder ;;
  missing) comspec=$(winpath "$work/none.exe") ;;
  trailing-blank) comspec="$recorder " ;;
  *) broken "no interpreter named $interpreter" ;;
esac
record=$work/record

# The command line: the program's name in quotes with the words straight after it, joined by
# one blank, so that the command tail is those words and nothing more, as on the other hosts.
# The words are the program's bytes, code page 437; the line is handed on in UTF-8.
tail_bytes=$(IFS=' ' && printf '%s' "${words[*]}" | iconv -f CP437 -t UTF-8)
line="\"$(winpath "$SOLFARA_EXE")\"$tail_bytes"

# What the program is started with: the starter runs the line as it stands, with COMSPEC set
# (see starter.cpp).
program_environment=(SOLFARA_LINE="$line" SOLFARA_COMSPEC="$comspec"
  SOLFARA_RECORD="$(winpath "$record")")

status_file=$work/status

# No terminal: standard input a file, standard output a pipe, as the Linux host has them.
run_through_files() {
  local input=$work/input
  cp "$laid/input" "$input"
  # Wine's own error messages go to standard error, shown when the case fails.
  local status=0
  (cd "$dir" && env "${program_environment[@]}" WINEDEBUG=fixme-all \
    setsid -w "$WINE64" "$STARTER" <"$input" 2>"$work/stderr" | cat >"$work/stdout") ||
    status=$?
  echo "$status" >"$status_file"
}

# The program's key waits, as wine's relay trace of it shows them: each call of
# WaitForMultipleObjects is one, ended by its return. The trace is read as it grows, the
# calls and returns counted; a line not yet whole is kept for the next read.
trace=$work/trace
calls=0
returns=0
partial=
bells=0
follow_trace() {
  local line
  if [ -z "${trace_fd:-}" ]; then
    [ -e "$trace" ] || return 0
    exec {trace_fd}<"$trace"
  fi
  while IFS= read -r line <&"$trace_fd"; do
    line=$partial$line
    partial=
    case $line in
      *':Call KERNEL32.WaitForMultipleObjects('*) calls=$((calls + 1)) ;;
      *':Ret  KERNEL32.WaitForMultipleObjects('*) returns=$((returns + 1)) ;;
      *':fixme:console:write_console beep') bells=$((bells + 1)) ;;
    esac
  done
  partial+=$line
}
ended() {
  [ -s "$status_file" ]
}
waits_for_key() {
  follow_trace
  [ "$calls" -gt "$returns" ]
}
# The program has ended, or has called again for a key since the count given.
taken_since() {
  ended || { waits_for_key && [ "$calls" -gt "$1" ]; }
}
waits_or_ended() {
  ended || waits_for_key
}

# Wine's console host of the window has ended: no conhost.exe runs in the window's session
# (one that has ended may wait to be reaped).
console_gone() {
  local stat line fields
  for stat in /proc/[0-9]*/stat; do
    read -r line 2>/dev/null <"$stat" || continue
    [[ $line == *' (conhost.exe) '* ]] || continue
    read -ra fields <<<"${line##*) }"  # the state, the parent, the group and the session
    [ "${fields[0]}" = Z ] || [ "${fields[3]}" != "$pane" ] || return 1
  done
}
title_is() {
  [ "$(tmux_ display -p -t s:0 '#{pane_title}')" = "$1" ]
}

# Each wait tries again every 5 ms: a key's effect comes in moments.
# shellcheck disable=SC2034 # read by within, in lib.sh
poll_interval=0.005

show_screen() {
  tmux_ capture-pane -p -t s:0
  tmux_ display -p -t s:0 'cursor at #{e|+:#{cursor_y},1} #{e|+:#{cursor_x},1}'
}

# The window's rows less the blank ones at the bottom (tmux leaves out trailing blanks), and
# the cursor as ROW COLUMN from 1.
capture() {
  tmux_ capture-pane -p -t s:0 | sed -e :a -e '/^\n*$/{$d;N;ba' -e '}' >"$work/screen"
  tmux_ display -p -t s:0 '#{e|+:#{cursor_y},1} #{e|+:#{cursor_x},1}' >"$work/cursor"
}

# On wine's console: a tmux window of the case's size, its terminal's own meanings of
# Ctrl+S, Ctrl+Q, Ctrl+V, Ctrl+O, Ctrl+Z and Ctrl+\ turned off so that the console reads
# them as keys, as a Windows console does; Ctrl+C stays the console's control event. The
# window echoes nothing itself: until wine's console has taken the terminal keys would show
# twice. Wine's console host rings no bell on its terminal: it notes each bell it is given
# in its messages, which are counted.
run_on_console() {
  local k bytes before
  {
    printf 'cd %q || exit 1\n' "$dir"
    echo 'stty -echo -ixon -iexten susp undef quit undef'
    printf 'export %q\n' LC_ALL=C.UTF-8 "${program_environment[@]}" SOLFARA_CHILD_DEBUG=+relay \
      "WINEPREFIX=$WINEPREFIX" "WINEDLLOVERRIDES=$WINEDLLOVERRIDES" WINEDEBUG=-all,fixme+console
    printf '%q %q 2>%q\n' "$WINE64" "$STARTER" "$trace"
    printf 'echo $? >%q\n' "$status_file"
    echo 'exec sleep 100000'
  } >"$work/window.sh"
  tmux_ new-session -d -s s -x "$columns" -y "$rows" "bash $(printf %q "$work/window.sh")"
  pane=$(tmux_ display -p -t s:0 '#{pane_pid}')
  # Wine's console may be slow to take its first key: a generous deadline.
  if [ "${#key_spelt[@]}" -gt 0 ] && ! within 60 waits_or_ended; then
    fail "$where: the program never waited for a key"
    show_screen
    return
  fi
  for k in "${!key_spelt[@]}"; do
    local spelt=${key_spelt[k]}
    if ended; then
      fail "$where: the program ended before every key was typed, at $spelt"
      return
    fi
    bytes=${key_bytes[k]}
    if [ -z "$bytes" ]; then
      fail "$where: the key $spelt has no form that wine's console reads"
      return
    fi
    follow_trace
    before=$calls
    # shellcheck disable=SC2086 # the bytes are words
    tmux_ send-keys -t s:0 -H $bytes
    if ! within 30 taken_since "$before"; then
      fail "$where: the key $spelt was never taken"
      show_screen
      return
    fi
  done
  if ! within 30 ended; then
    fail "$where: the program did not end after the last key"
    show_screen
    return
  fi
  # The screen is whole once wine's console host, which stays a moment after the program,
  # has gone, and tmux has read all that it wrote: a title written to the window after it
  # shows that.
  if ! within 30 console_gone; then
    fail "$where: wine's console stayed after the program's end"
    return
  fi
  printf '\e]2;%s\a' "$socket-end" >"$(tmux_ display -p -t s:0 '#{pane_tty}')"
  if ! within 30 title_is "$socket-end"; then
    fail "$where: the window never took its title"
    return
  fi
  capture
  follow_trace
  echo "$bells" >"$work/bells"
}

# What the case expects, where a check reads it, as the reader laid it out.
expected=$laid/expected

show_bytes() {
  if [ -f "$1" ]; then od -c "$1"; else echo "(no file)"; fi
}

# The expected file against what the run gave, both shown when they differ: as text, with
# diff, or as bytes.
check() {
  local file=$1 actual=$2 how=$3
  if [ ! -f "$expected/$file" ] && [ ! -f "$actual" ]; then
    pass
  elif [ -f "$expected/$file" ] && [ -f "$actual" ] && cmp -s "$expected/$file" "$actual"; then
    pass
  else
    fail "$where: $file differs"
    if [ "$how" = text ]; then
      diff -u --label "expected $file" --label "actual $file" "$expected/$file" "$actual" || true
    else
      echo "--- expected $file"
      show_bytes "$expected/$file"
      echo "--- actual $file"
      show_bytes "$actual"
    fi
  fi
}

# The recorder's lines, each the interpreter's name in quotes, the switch and the command:
# the commands, in the program's code page again, and the switches, one a line each. A line
# of another form is a command as it stands.
split_record() {
  local line rest front="\"$recorder\""
  : >"$work/switch"
  : >"$work/commands"
  [ -e "$record" ] || return 0
  while IFS= read -r line; do
    if [[ $line == "$front "* ]]; then
      rest=${line#"$front "}
      printf '%s\n' "${rest%% *}" >>"$work/switch"
      if [[ $rest == *' '* ]]; then rest=${rest#* }; else rest=; fi
    else
      rest=${line#"$front"}
      echo >>"$work/switch"
    fi
    printf '%s\n' "$rest"
  done <"$record" | iconv -f UTF-8 -t CP437 >"$work/commands"
}

# Another program holds SOLFARA.CFG during the run, sharing what the case says, until the
# pipe to its standard input is closed. No other program keeps the pipe (fd 7) open.
hold() {
  mkfifo "$work/hold"
  (cd "$dir" && exec "$WINE64" "$HOLDER" SOLFARA.CFG "$1" <"$work/hold" >"$work/held" 2>&1) &
  holder=$!
  exec 7>"$work/hold"
  wait_for_text "$work/held" '^held' || broken "SOLFARA.CFG was never held: $(cat "$work/held")"
}
release() {
  exec 7>&-
  wait "$holder" || broken "the holder of SOLFARA.CFG failed: $(cat "$work/held")"
}

case $cfg_state in
  held-unshared) hold none ;;
  held-sharing-reading) hold reading ;;
  held-sharing-writing) hold writing ;;
esac
if [ "$typed" = 1 ]; then
  run_on_console 7>&-
else
  run_through_files 7>&-
fi
[[ $cfg_state == held-* ]] && release
if ended; then
  status=$(cat "$status_file")
  if [ "$status" = 0 ]; then pass; else fail "$where: the program ended with $status, not 0"; fi
  if [ "$typed" = 1 ]; then
    check screen "$work/screen" text
    [ "$checks_cursor" = 0 ] || check cursor "$work/cursor" text
    [ "$checks_bells" = 0 ] || check bells "$work/bells" text
  else
    check stdout "$work/stdout" bytes
  fi
  check cfg-after "$dir/SOLFARA.CFG" bytes
  split_record
  check commands "$work/commands" text
  [ "$checks_switch" = 0 ] || check switch "$work/switch" text
fi
# Wine's own messages, when the case fails: its standard error, or what the trace holds but
# the key waits and the bells.
if [ "$failed" -gt 0 ]; then
  if [ -s "$work/stderr" ]; then
    echo "--- wine's standard error"
    cat "$work/stderr"
  elif [ -s "$trace" ]; then
    echo "--- wine's messages"
    grep -vE ':(Call|Ret ) |:trace:relay:|:Starting thread |:fixme:console:write_console beep$' \
      "$trace" || true
  fi
fi
finish
