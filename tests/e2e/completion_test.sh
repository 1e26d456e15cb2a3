#!/usr/bin/env bash
# The bash completion: the words it offers, and that an installation puts it
# where bash-completion's loader finds it.
# Arguments: the completion file, the build folder, bash-completion's main script.
# shellcheck disable=SC2016 # the inner scripts expand their own arguments
# shellcheck source-path=SCRIPTDIR
set -euo pipefail
completion=$1
build=$2
loader=$3
failures=0

source "$(dirname "$0")/completion_cases.sh"
while IFS='|' read -r line expected; do
  read -ra words <<<"$line"
  # A trailing blank starts a new, empty word: the one being completed.
  if [ "${line% }" != "$line" ]; then
    words+=("")
  fi
  cword=$((${#words[@]} - 1))
  offered=$(bash --norc --noprofile -c '
    source "$1"; shift
    COMP_CWORD=$1; shift
    COMP_WORDS=("$@")
    _solfara
    echo "${COMPREPLY[*]}"' _ "$completion" "$cword" "${words[@]}")
  offered=$(sorted_words "$offered")
  if [ "$offered" != "$expected" ]; then
    echo "FAIL: '$line' (word $cword) offers '$offered', expected '$expected'"
    failures=$((failures + 1))
  fi
done < <(completion_cases)

# Installed into ~/.local, the completion is found in the user's folder; installed
# under /usr or /usr/local, in the system's data folders (XDG_DATA_DIRS).
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
cmake --install "$build" --prefix "$home/.local" >/dev/null
installed=$home/.local/share/bash-completion/completions/solfara
for place in "HOME=$home" "HOME=$home/elsewhere XDG_DATA_DIRS=$home/.local/share"; do
  read -ra vars <<<"$place"
  loaded=$(env -i PATH=/usr/bin:/bin "${vars[@]}" bash --norc --noprofile -c '
    source "$1"
    __load_completion solfara
    shopt -s extdebug
    declare -F _solfara | cut -d" " -f3-
    complete -p solfara' _ "$loader" 2>&1 || true)
  expected="$installed
complete -F _solfara solfara"
  if [ "$loaded" != "$expected" ]; then
    echo "FAIL: with $place bash-completion loads '$loaded', expected '$expected'"
    failures=$((failures + 1))
  fi
done

[ "$failures" -eq 0 ] && echo "completion: all cases pass"
exit "$failures"
