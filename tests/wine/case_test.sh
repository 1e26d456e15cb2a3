#!/usr/bin/env bash
# One case folder of tests/cases run on solfara.exe under wine, its files read with the same
# meaning as on the other hosts (the opening comment of tests/cases/case_runner.cpp says
# what each holds): through files and a pipe when no keys are typed, else on wine's console
# in a tmux window of the case's size, each key typed once the program has taken the one
# before. A failing case names itself, the host and each file that differs, both sides shown.
# Argument: the case's folder. Ends with 77 when the case's skip file names wine.
set -euo pipefail
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"
: "${RECORDER:?}" "${STARTER:?}" "${HOLDER:?}"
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

[[ $name =~ ^[a-z0-9_]+$ ]] || broken "the case name is not of a-z, 0-9 and _"
has() {
  [ -e "$case_dir/$1" ]
}

# The skip file's lines are "HOST: why".
if has skip; then
  reason=$(sed -n 's/^wine://p' "$case_dir/skip" | head -n 1)
  if grep -q '^wine:' "$case_dir/skip"; then
    echo "$where: skipped:$reason"
    exit 77
  fi
fi

if has keys && { has input || has stdout; }; then
  broken "keys are typed at a terminal: no input or stdout file"
fi
columns=80
rows=25
if has size; then
  size=$(head -n 1 "$case_dir/size")
  [[ $size =~ ^([0-9]+)x([0-9]+)$ ]] || broken "size is not COLUMNSxROWS"
  columns=${BASH_REMATCH[1]}
  rows=${BASH_REMATCH[2]}
fi
interpreter=recorder
has interpreter && interpreter=$(head -n 1 "$case_dir/interpreter")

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
has cfg-before && cp "$case_dir/cfg-before" "$dir/SOLFARA.CFG"
cfg_state=
has cfg-state && cfg_state=$(head -n 1 "$case_dir/cfg-state")
case $cfg_state in
  '' | held-unshared | held-sharing-reading | held-sharing-writing) ;;
  folder) mkdir "$dir/SOLFARA.CFG" ;;
  read-only) read_only "$dir/SOLFARA.CFG" ;;
  *) broken "no cfg-state named $cfg_state" ;;
esac
[ -d "$case_dir/files" ] && cp -R "$case_dir/files/." "$dir/"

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
words=()
has args && mapfile -t words <"$case_dir/args"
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
  if has input; then cp "$case_dir/input" "$input"; else : >"$input"; fi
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

# The bytes a key sends, as an xterm sends it and wine's console reads it, in hex for tmux;
# empty when wine's console reads no such key.
#   $1 the key's name (empty for a character), $2 the character, $3 its modifiers (SAC).
key_bytes() {
  local key=$1 character=$2 modifiers=$3 m=1 final=
  [[ $modifiers == *S* ]] && m=$((m + 1))
  [[ $modifiers == *A* ]] && m=$((m + 2))
  [[ $modifiers == *C* ]] && m=$((m + 4))
  if [ -z "$key" ]; then
    # Alt with a control code reaches wine's console as a character typed with AltGr.
    [ "$modifiers" != CA ] && [ "$modifiers" != AC ] || return 0
    local code
    code=$(printf '%d' "'$character")
    [[ $modifiers == *C* ]] && code=$((code & 0x1F))
    [[ $modifiers == *A* ]] && printf '1b '
    if [[ $modifiers == *C* ]]; then
      printf '%02x' "$code"
    else
      printf '%s' "$character" | od -An -tx1
    fi
    return
  fi
  case $key in
    Up) final=A ;; Down) final=B ;; Right) final=C ;; Left) final=D ;;
    Home) final=H ;; End) final=F ;;
    F1) final=P ;; F2) final=Q ;; F3) final=R ;; F4) final=S ;;
    PgUp) final=5~ ;; PgDn) final=6~ ;; Ins) final=2~ ;; Del) final=3~ ;;
    F5) final=15~ ;; F6) final=17~ ;; F7) final=18~ ;; F8) final=19~ ;; F9) final=20~ ;;
    F10) final=21~ ;; F11) final=23~ ;; F12) final=24~ ;;
  esac
  local -A plain=([Enter]=0d [Tab]=09 [Esc]=1b [Backspace]=7f)
  if [ -n "$final" ]; then
    local sequence
    if [ "$m" -eq 1 ]; then
      case $final in
        *~) sequence="[$final" ;;
        [PQRS]) sequence="O$final" ;;
        *) sequence="[$final" ;;
      esac
    elif [[ $final == *~ ]]; then
      sequence="[${final%\~};$m~"
    else
      sequence="[1;$m$final"
    fi
    printf '1b %s' "$(printf '%s' "$sequence" | od -An -tx1)"
  elif [ -n "${plain[$key]:-}" ]; then
    # Enter, Tab, Esc and Backspace: alone, with Alt as an escape before, Shift+Tab as
    # back-tab, and Ctrl+Enter as the line feed a console reads as it. No other form of
    # them reaches wine's console.
    case $modifiers in
      '') printf '%s' "${plain[$key]}" ;;
      A) [ "$key" = Backspace ] || printf '1b %s' "${plain[$key]}" ;;
      S) [ "$key" = Tab ] && printf '1b 5b 5a' ;;
      C) [ "$key" = Enter ] && printf '0a' ;;
    esac
  fi
  return 0
}

# The keys file as case_keys.h spells it, into four lists: each key's name (empty for a
# character), its character, its modifiers (S, A, C) and how it is spelt. Line ends type
# nothing. A key that cannot be read breaks the case.
key_names=()
key_characters=()
key_modifiers=()
key_spelt=()
parse_keys() {
  local text=$1 i=0 c spelt rest modifiers
  while [ "$i" -lt "${#text}" ]; do
    c=${text:i:1}
    if [ "$c" = $'\n' ] || [ "$c" = $'\r' ]; then
      i=$((i + 1))
      continue
    fi
    if [ "$c" != '<' ]; then
      key_names+=("") key_characters+=("$c") key_modifiers+=("") key_spelt+=("$c")
      i=$((i + 1))
      continue
    fi
    rest=${text:i+1}
    [[ $rest == *'>'* ]] || broken "keys: a '<' with no '>'"
    spelt=${rest%%>*}
    i=$((i + ${#spelt} + 2))
    rest=$spelt
    modifiers=
    while :; do
      case $rest in
        Shift+*) modifiers+=S rest=${rest#Shift+} ;;
        Ctrl+*) modifiers+=C rest=${rest#Ctrl+} ;;
        Alt+*) modifiers+=A rest=${rest#Alt+} ;;
        *) break ;;
      esac
    done
    key_spelt+=("<$spelt>")
    key_modifiers+=("$modifiers")
    if [ "$rest" = lt ] && [ -z "$modifiers" ]; then
      key_names+=("") key_characters+=("<")
    elif [[ $rest =~ ^(Enter|Tab|Esc|Backspace|Up|Down|Right|Left|Home|End)$ ]] ||
      [[ $rest =~ ^(PgUp|PgDn|Ins|Del|F[1-9]|F1[0-2])$ ]]; then
      key_names+=("$rest") key_characters+=("")
    elif [[ $rest =~ ^[!-~]$ ]] && [[ $modifiers != *S* ]] &&
      { [[ $modifiers != *C* ]] || [[ $rest =~ ^[@-_a-z]$ ]]; }; then
      # A capital is typed as itself; Ctrl gives a control code with a letter or @[\]^_.
      key_names+=("") key_characters+=("$rest")
    elif [ "$modifiers" = A ] && [ "${#rest}" -eq 1 ] && [[ $rest != [\ -~] ]]; then
      # Alt with one character beyond ASCII.
      key_names+=("") key_characters+=("$rest")
    else
      broken "keys: no key named <$spelt>"
    fi
  done
}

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
  parse_keys "$(cat "$case_dir/keys")"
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
    bytes=$(key_bytes "${key_names[k]}" "${key_characters[k]}" "${key_modifiers[k]}")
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

# What the case expects, where a check reads it: stdout and screen as they stand, or empty
# when left out; cursor, bells, commands and switch as lines; cfg-after as it stands, or no
# file.
expected=$work/expected
mkdir "$expected"
for file in stdout screen; do
  if has "$file"; then cp "$case_dir/$file" "$expected/$file"; else : >"$expected/$file"; fi
done
for file in cursor bells commands switch; do
  if has "$file"; then awk 1 "$case_dir/$file" >"$expected/$file"; else : >"$expected/$file"; fi
done
has cfg-after && cp "$case_dir/cfg-after" "$expected/cfg-after"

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
if has keys; then
  run_on_console 7>&-
else
  run_through_files 7>&-
fi
[[ $cfg_state == held-* ]] && release
if ended; then
  status=$(cat "$status_file")
  if [ "$status" = 0 ]; then pass; else fail "$where: the program ended with $status, not 0"; fi
  if has keys; then
    check screen "$work/screen" text
    has cursor && check cursor "$work/cursor" text
    has bells && check bells "$work/bells" text
  else
    check stdout "$work/stdout" bytes
  fi
  check cfg-after "$dir/SOLFARA.CFG" bytes
  split_record
  check commands "$work/commands" text
  has switch && check switch "$work/switch" text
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
