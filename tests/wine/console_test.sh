#!/usr/bin/env bash
# solfara.exe on wine's console in a fresh tmux window, beside the Linux build in a window of
# the same size given the same keys: the screens, the cursors and SOLFARA.CFG must match.
# One case per run, named by the first argument.
set -euo pipefail
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"
need_linux_program

socket="solfara-wine-$$"
trap 'tmux_ kill-server 2>/dev/null || true; rm -rf "$work"' EXIT

# How long a step may take, in seconds. A program's start, and the first key it takes, may
# take a while on a slow or busy machine: wine starts the program and its console, and the
# console makes its first key record only once it has the keyboard's layout from wine's
# desktop (which the tests' wineserver keeps, see desktop_keeper.cpp). After that each key
# shows its effect in moments.
first_deadline=60
deadline=10

# Starts both programs with the arguments in fresh windows of rows x columns, each in its own
# folder; the window stays after the program's end, showing what it left.
start() {
  local rows=$1 columns=$2
  shift 2
  wdir=$(folder win)
  ldir=$(folder linux)
  local args="$*"
  tmux_ new-session -d -s s -x "$columns" -y "$rows" -n idle "exec sleep 100000"
  # The window's terminal echoes nothing itself: until wine's console has taken the terminal,
  # which a fresh prefix may take a while to do, keys typed would be echoed twice.
  tmux_ new-window -d -t s -n win \
    "cd '$wdir' && stty -echo && LC_ALL=C.UTF-8 '$WINE64' '$SOLFARA_EXE' $args; echo \$? >exit; exec sleep 100000"
  tmux_ new-window -d -t s -n linux \
    "cd '$ldir' && LC_ALL=C.UTF-8 '$SOLFARA_LINUX' $args; echo \$? >exit; exec sleep 100000"
}

screen_of() {
  tmux_ capture-pane -p -t "s:$1"
  tmux_ display -p -t "s:$1" 'cursor at row #{e|+:#{cursor_y},1}, column #{e|+:#{cursor_x},1}'
}

# Whether the window shows the text as a whole row (a row's trailing blanks are not captured).
shows() {
  local text=$2
  text=${text%"${text##*[! ]}"}
  tmux_ capture-pane -p -t "s:$1" | grep -qxF -- "$text"
}

both_show() {
  shows win "$1" && shows linux "$1"
}

# Waits until both windows show the text as a whole row, for at most the step's deadline or
# the seconds given.
wait_both() {
  within "${2:-$deadline}" both_show "$1" && return 0
  fail "waited in vain for: $1"
  show_both
  exit 1
}

# Types the case's first key in both windows and waits until both show the row it makes; the
# keys after it are typed only then.
first_key() {
  local text=$1
  shift
  keys "$@"
  wait_both "$text" "$first_deadline"
}

both_ended() {
  [ -e "$wdir/exit" ] && [ -e "$ldir/exit" ]
}

# Waits until both programs have ended, for at most the step's deadline or the seconds given.
wait_exit() {
  within "${1:-$deadline}" both_ended && return 0
  fail "a program did not end"
  show_both
  exit 1
}

# The key prompt throws away what was typed before it waits, as DOS does: a key pressed just as
# the prompt appears may be lost, as it is for a user, who presses it again. Presses the key
# every half second until both programs have ended, for at most the step's deadline or the
# seconds given.
press_until_exit() {
  local i=0 end=$((SECONDS + ${2:-$deadline}))
  until both_ended; do
    if [ "$SECONDS" -ge "$end" ]; then
      fail "a program did not end"
      show_both
      exit 1
    fi
    if [ $((i++ % 10)) -eq 0 ]; then
      [ -e "$wdir/exit" ] || tmux_ send-keys -t s:win -l "$1"
      [ -e "$ldir/exit" ] || tmux_ send-keys -t s:linux -l "$1"
    fi
    sleep 0.05
  done
}

# Sends keys to both windows: tmux key names, or -l text, or -H bytes.
keys() {
  tmux_ send-keys -t s:win "$@"
  tmux_ send-keys -t s:linux "$@"
}

# Home and End as wine's console knows them (tmux's own ESC [ 1 ~ is not among its keys).
home() { keys -H 1b 5b 48; }
end_key() { keys -H 1b 5b 46; }

show_both() {
  for window in win linux; do
    echo "--- $window"
    screen_of "$window"
  done
}

same_screens() {
  screen_of win >"$work/win.screen"
  screen_of linux >"$work/linux.screen"
  cmp -s "$work/win.screen" "$work/linux.screen"
}

# Waits until both screens, cursor included, are the same, for at most the step's deadline: a
# console may show a change's cells a moment before its cursor.
compare() {
  if within "$deadline" same_screens; then
    pass
  else
    fail "$1: the screens differ"
    diff "$work/win.screen" "$work/linux.screen" | head -40 || true
  fi
}

# Whether a row of the Windows screen shows the text (trailing blanks dropped).
row_is() {
  local row=$1 text=$2 shown
  text=${text%"${text##*[! ]}"}
  shown=$(tmux_ capture-pane -p -t s:win | sed -n "${row}p")
  if [ "$shown" = "$text" ]; then pass; else fail "row $row is '$shown', not '$text'"; fi
}

cursor_of() {
  tmux_ display -p -t "s:$1" '#{e|+:#{cursor_y},1},#{e|+:#{cursor_x},1}'
}

cursor_at() {
  [ "$(cursor_of "$1")" = "$2" ]
}

# Waits until the cursor stands at ROW,COLUMN in both windows, for at most the step's
# deadline: the next key goes only to a console that has taken the one before, so that keys
# never arrive glued to an escape sequence that wine's console is still reading.
wait_cursors() {
  local window
  for window in win linux; do
    if ! within "$deadline" cursor_at "$window" "$1"; then
      fail "waited in vain for the cursor at $1 in $window: it is at $(cursor_of "$window")"
      show_both
      exit 1
    fi
  done
}

cursor_is() {
  local at
  at=$(cursor_of win)
  if [ "$at" = "$1" ]; then pass; else fail "the cursor is at $at, not $1"; fi
}

ended_with_zero() {
  [ "$(cat "$wdir/exit")" = 0 ] && pass || fail "exit code $(cat "$wdir/exit")"
}

same_config() {
  same_files "$1: SOLFARA.CFG" "$wdir/SOLFARA.CFG" "$ldir/SOLFARA.CFG"
}

player_question=".VOC FILE PLAYER (AND PATH?) ? "
entry_question() {
  printf '.VOC FILE NUMBER  %d  ([ENTER] ALONE TO END) ' "$1"
}

case_option_list() {
  start 25 80 ""
  wait_exit "$first_deadline"
  compare "the option list"
  row_is 1 "COMMAND LINE OPTIONS -"
  row_is 4 " -L  PLAY ALL FILES IN LIST"
  cursor_is "5,1"
  ended_with_zero
  [ -e "$wdir/SOLFARA.CFG" ] && fail "the option list made SOLFARA.CFG" || pass
}

case_dialogue() {
  start 25 80 -C
  wait_both "$player_question" "$first_deadline"
  first_key "${player_question}p" -l p
  keys -l "lay -q"
  wait_cursors 1,39
  home
  wait_cursors 1,32
  keys Right
  wait_cursors 1,33
  keys Insert
  keys -l X
  wait_both "${player_question}pXlay -q"
  end_key
  wait_cursors 1,40
  keys C-Left
  wait_cursors 1,39
  keys DC
  wait_both "${player_question}pXlay -"
  compare "the player answer after Home, Right, Ins, X, End, Ctrl+Left, Del"
  row_is 1 "${player_question}pXlay -"
  cursor_is "1,39"
  keys Enter
  wait_both "$(entry_question 1)"
  keys -l "two.voc"
  wait_cursors 2,52
  home
  wait_cursors 2,45
  keys -l "one"
  keys Enter
  wait_both "$(entry_question 2)"
  keys Enter
  wait_exit
  compare "the dialogue's end"
  row_is 2 "$(entry_question 1)one.voc"
  ended_with_zero
  same_config "the dialogue"
  has_bytes "the dialogue's records" "$wdir/SOLFARA.CFG" \
    "$(printf '%-30s%-30s' 'pXlay -' 'one.voc')$(printf '%570s' '')"
}

case_break() {
  start 25 80 -C
  wait_both "$player_question" "$first_deadline"
  first_key "${player_question}p" -l p
  keys -l "lay"
  keys Enter
  wait_both "$(entry_question 1)"
  keys -l "one.voc"
  keys Enter
  wait_both "$(entry_question 2)"
  keys -l "tw"
  keys C-c
  wait_both "Hit any key to return to system"
  compare "a break at entry 2"
  row_is 3 "$(entry_question 2)tw*Break*"
  press_until_exit k
  compare "after the key"
  ended_with_zero
  [ -e "$wdir/SOLFARA.CFG" ] && fail "a break made SOLFARA.CFG" || pass
}

case_wrapping() {
  local answer
  answer=$(printf 'a%.0s' $(seq 40))bcdef
  start 10 20 -C
  wait_both ".VOC FILE PLAYER (AN" "$first_deadline"
  first_key "D PATH?) ? a" -l a
  keys -l "${answer#a}"
  wait_both "aaaaaaaaaaabcdef"
  compare "a 45-character answer in 20 columns"
  keys Enter
  wait_both " ([ENTER] ALONE TO E"
  keys Enter
  wait_exit
  compare "the end of the wrapped dialogue"
  same_config "the wrapped answer"
}

case_scrolling() {
  local k
  start 10 80 -C
  wait_both "$player_question" "$first_deadline"
  first_key "${player_question}p" -l p
  keys -l "layer"
  keys Enter
  for k in $(seq 12); do
    wait_both "$(entry_question "$k")"
    keys -l "entry$k.voc"
    keys Enter
  done
  wait_both "$(entry_question 13)"
  compare "12 entries in 10 rows"
  row_is 9 "$(entry_question 13)"
  row_is 10 ""
  keys Enter
  wait_exit
  compare "the end of 12 entries"
  same_config "12 entries"
}

case_glyphs() {
  # The control codes that are characters show their glyphs and drive nothing; Ctrl+T shows
  # the key line on the last row. (Not Ctrl+O, Ctrl+Q, Ctrl+S, Ctrl+V and Ctrl+Z: wine leaves
  # its terminal's own meanings for them on: discarding output, flow control, literal next
  # and the stop.)
  start 25 80 -C
  wait_both "$player_question" "$first_deadline"
  first_key "${player_question}x" -l x
  keys C-a C-d C-p C-w C-x C-y C-t
  wait_both "${player_question}x☺♦►↨↑↓"
  # Ctrl+T is the last key: its key line may come a moment after the glyphs.
  wait_both "1       2       3       4       5       6       7       8       9       10"
  compare "control codes as glyphs, and the key line"
  row_is 25 "1       2       3       4       5       6       7       8       9       10"
  keys Enter
  wait_both "$(entry_question 1)"
  keys Enter
  wait_exit
  compare "the end with the key line"
  same_config "control codes"
  has_bytes "the control codes in the record" <(head -c 7 "$wdir/SOLFARA.CFG") \
    'x\x01\x04\x10\x17\x18\x19'
}

# solfara.exe alone in a fresh window, run by the probe in the same console: the probe
# records the console's modes and cursor before and after, and solfara's exit code. The
# folder (wdir) is made first, by around_folder.
around_folder() {
  wdir=$(folder win)
  record=$wdir/record
}

start_around() {
  local rows=$1 columns=$2
  shift 2
  tmux_ new-session -d -s s -x "$columns" -y "$rows" -n idle "exec sleep 100000"
  tmux_ new-window -d -t s -n win \
    "cd '$wdir' && stty -echo && SOLFARA_RECORD='$record' ${input:+SOLFARA_INPUT='$input'} LC_ALL=C.UTF-8 \
     '$WINE64' '$PROBE' around '$(winpath "$SOLFARA_EXE")' $*; echo \$? >exit; exec sleep 100000"
}

keys_win() {
  tmux_ send-keys -t s:win "$@"
}

# Waits until the Windows window shows the text as a whole row, for at most the step's
# deadline or the seconds given.
wait_win() {
  within "${2:-$deadline}" shows win "$1" && return 0
  fail "waited in vain for: $1"
  screen_of win
  exit 1
}

# Presses the key every half second until the probe records solfara's end (see
# press_until_exit), for at most the step's deadline or the seconds given.
press_win_until_ended() {
  local i=0 end=$((SECONDS + ${2:-$deadline}))
  until holds_text "$record" '^exit '; do
    if [ "$SECONDS" -ge "$end" ]; then
      fail "solfara did not end"
      screen_of win
      exit 1
    fi
    [ $((i++ % 10)) -eq 0 ] && keys_win -l "$1"
    sleep 0.05
  done
}

# Waits until the probe's record holds the line, for at most the step's deadline or the
# seconds given.
wait_record() {
  if ! wait_for_text "$record" "^$1\$" "${2:-$deadline}"; then
    fail "the record never held: $1"
    cat "$record" 2>/dev/null || true
    screen_of win
    exit 1
  fi
}

# The program ended with exit code 0 and gave the console back as it found it: the probe's
# first line (before) and last line (after) are the same state. Wine's console reports the
# mode bits and the cursor's size and visibility as they were last set, so one left wrong
# shows; what the cursor looks like on the Unix terminal is not compared. The program's end
# is waited for for at most the step's deadline or the seconds given.
given_back() {
  local what=$1 first last
  wait_record "exit 0" "${2:-$deadline}"
  if ! wait_for_text "$wdir/exit" . "$deadline"; then
    fail "$what: the probe did not end"
    exit 1
  fi
  first=$(head -n 1 "$record")
  last=$(tail -n 1 "$record")
  if [[ $first == input* ]] && [ "$first" = "$last" ]; then
    pass
  else
    fail "$what: the console was '$first' before and '$last' after"
  fi
}

case_list_break() {
  # Ctrl+C during the first player ends it alone; the list goes on to the second, which
  # takes the next key typed.
  around_folder
  cp "$PROBE" "$wdir/probe.exe"
  printf '%-30s%-30s%-30s%540s' probe one.voc two.voc '' >"$wdir/SOLFARA.CFG"
  start_around 25 80 -L
  wait_record "ran probe one.voc" "$first_deadline"
  keys_win C-c
  wait_record "ran probe two.voc" "$first_deadline"
  keys_win -l k
  wait_record "key k"
  given_back "list play with a break"
  has_bytes "both players ran, the second took the key" <(sed '1d;$d' "$record") \
    'ran probe one.voc\nran probe two.voc\nkey k\nexit 0\n'
}

# The console given back after each kind of end. (Not after the console closed during a
# save: the probe has no console left to read then, so wine cannot show that end.)
case_given_back_failure() {
  around_folder
  mkdir "$wdir/SOLFARA.CFG"
  start_around 25 80 -L
  wait_win "Hit any key to return to system" "$first_deadline"
  press_win_until_ended k "$first_deadline"
  given_back "after a failure"
}

case_given_back_break() {
  around_folder
  start_around 25 80 -C
  wait_win "$player_question" "$first_deadline"
  keys_win -l p
  wait_win "${player_question}p" "$first_deadline"
  keys_win -l l
  keys_win C-c
  wait_win "Hit any key to return to system"
  press_win_until_ended k
  given_back "after a break"
}

case_given_back_end_of_input() {
  around_folder
  input=$wdir/answers
  printf 'play\r\none.voc\r\n' >"$input"
  start_around 25 80 -C
  given_back "after the end of input" "$first_deadline"
  screen_of win >"$work/win.screen"
  matches "the end of input reported" "$work/win.screen" \
    'Input past end of file in module SOLFARA  at address [0-9A-F]{4}:[0-9A-F]{4}'
  [ -e "$wdir/SOLFARA.CFG" ] && fail "the end of input made SOLFARA.CFG" || pass
}

"case_$1"
finish
