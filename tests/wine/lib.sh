# Shared by the end-to-end tests of solfara.exe under wine: the programs, a fresh folder
# for each case, and checks that report what differs.
# Wine's settings come from the build (wine.cmake), which turns the menu builder off.
: "${SOLFARA_EXE:?}" "${WINE64:?}" "${WINEPREFIX:?}" "${WINEDLLOVERRIDES:?}" "${TEST_ROOT:?}"
export WINEPREFIX WINEDLLOVERRIDES WINEDEBUG=-all

# For the tests that run the Linux build side by side: it must be there.
need_linux_program() {
  : "${SOLFARA_LINUX:?}"
  if [ ! -x "$SOLFARA_LINUX" ]; then
    echo "the Linux build's program is missing: $SOLFARA_LINUX (scripts/test builds it first)"
    exit 1
  fi
}

mkdir -p "$TEST_ROOT"
work=$(mktemp -d "$TEST_ROOT/case.XXXXXX")
trap 'rm -rf "$work"' EXIT
# A command that fails outside a check ends the case: it is named, with its line and status.
set -E
trap 'echo "FAILED: line $LINENO: $BASH_COMMAND: exit status $?"' ERR
failed=0
passed=0

# A Windows path for a file name here: wine's drive Z: is the root.
winpath() {
  local p=$1
  printf 'Z:%s' "${p//\//\\}"
}

# A new empty folder under the case's own.
folder() {
  mktemp -d "$work/$1.XXXXXX"
}

# Runs solfara.exe in a folder with the arguments after it.
win() {
  local dir=$1
  shift
  (cd "$dir" && "$WINE64" "$SOLFARA_EXE" "$@")
}

# Runs a command line through wine's cmd.exe in a folder, as a Windows user types it.
win_cmd() {
  local dir=$1
  (cd "$dir" && "$WINE64" cmd /C "$2")
}

# Runs the Linux build in a folder with the arguments after it.
linux() {
  local dir=$1
  shift
  (cd "$dir" && "$SOLFARA_LINUX" "$@")
}

# tmux on the script's own server, named by its socket, with no settings of the user's and
# none of a tmux the tests may run inside.
tmux_() {
  env -u TMUX tmux -L "$socket" -f /dev/null "$@"
}

pass() {
  passed=$((passed + 1))
}

fail() {
  echo "FAILED: $*"
  failed=$((failed + 1))
}

# Whether two files hold the same bytes (both missing counts as the same).
same_files() {
  local what=$1 a=$2 b=$3
  # A pipe (a process substitution) is read once: kept in a file to be shown too.
  if [ -e "$a" ] && [ ! -f "$a" ]; then
    cat "$a" >"$work/actual"
    a=$work/actual
  fi
  if [ ! -e "$a" ] && [ ! -e "$b" ]; then
    pass
  elif [ -e "$a" ] && [ -e "$b" ] && cmp -s "$a" "$b"; then
    pass
  else
    fail "$what: $a and $b differ"
    for f in "$a" "$b"; do
      echo "--- $f"
      if [ -e "$f" ]; then od -c "$f" | head -40; else echo "(missing)"; fi
    done
  fi
}

# A text for has_bytes to take as it is: its backslashes and percent signs doubled.
literal() {
  local s=${1//\\/\\\\}
  printf '%s' "${s//%/%%}"
}

# Whether a file holds exactly these bytes (printf's escapes).
has_bytes() {
  local what=$1 file=$2 expected=$3
  printf "$expected" >"$work/expected"
  same_files "$what" "$file" "$work/expected"
}

# Whether a file's text matches an extended regular expression, lines joined by spaces.
matches() {
  local what=$1 file=$2 pattern=$3
  if tr '\r\n' '  ' <"$file" | grep -Eq "$pattern"; then
    pass
  else
    fail "$what: no match for $pattern in"
    od -c "$file" | head -20
  fi
}

# Runs the command every poll_interval seconds (50 ms unless a script sets it) until it
# succeeds, for at most the seconds given, by the clock: tries made slow by a busy machine do
# not stretch the deadline. The pause is a read that times out on a pipe no one writes, which
# starts no process.
poll_interval=0.05
exec {nap}<> <(:)
within() {
  local end=$((SECONDS + $1))
  shift
  until "$@"; do
    [ "$SECONDS" -lt "$end" ] || return 1
    read -rt "$poll_interval" -u "$nap" || true
  done
}

holds_text() {
  grep -q "$2" "$1" 2>/dev/null
}

# Waits until a file holds the text, for at most 10 seconds or the seconds given.
wait_for_text() {
  within "${3:-10}" holds_text "$1" "$2"
}

finish() {
  echo "$passed passed, $failed failed"
  [ "$failed" -eq 0 ] || exit 1  # the counts say it: no word from the ERR trap
}
