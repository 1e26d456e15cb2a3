# The completion cases shared by the shells' tests, read from completion_cases.txt.
# shellcheck shell=bash

# completion_cases: prints each case as "LINE|WORDS", the words sorted and blank-separated.
completion_cases() {
  local line expected
  while IFS='|' read -r line expected; do
    case $line in '#'* | '') continue ;; esac
    printf '%s|%s\n' "$line" "$(sorted_words "$expected")"
  done <"$(dirname "${BASH_SOURCE[0]}")/completion_cases.txt"
}

# sorted_words WORDS...: the words, sorted, on one line.
sorted_words() {
  local words
  read -ra words <<<"$*"
  [ "${#words[@]}" -eq 0 ] || printf '%s\n' "${words[@]}" | sort | paste -sd' '
}

# installation BUILD | --root ROOT: sets root to a folder that holds an installation, and
# scratch to an empty folder removed at the end. BUILD is installed there by DESTDIR, with
# the prefix it was configured with; ROOT already holds one (an unpacked package).
installation() {
  scratch=$(mktemp -d)
  trap 'rm -rf "$scratch"' EXIT
  if [ "$1" = --root ]; then
    root=$2
  else
    root=$scratch/root
    DESTDIR=$root cmake --install "$1" >/dev/null
  fi
}

# installed_file ROOT NAME: the one file called NAME in the installation, else a failure.
installed_file() {
  local found
  found=$(find "$1" -name "$2")
  if [ -z "$found" ] || [ "$(wc -l <<<"$found")" -ne 1 ]; then
    echo "FAIL: the installation in $1 holds not one $2 but: ${found:-none}" >&2
    return 1
  fi
  echo "$found"
}

# check_offers WHO FILE: reads what a shell's completion driver printed, the file it loaded the
# completion from and then the words offered for each of the cases (an array of
# completion_cases' lines), and counts each difference in failures.
check_offers() {
  local who=$1 file=$2 out i line expected offered
  mapfile -t out
  if [ "${out[0]:-}" != "$file" ]; then
    echo "FAIL: $who completes solfara from '${out[0]:-nothing}', expected $file"
    failures=$((failures + 1))
  fi
  # shellcheck disable=SC2154 # the cases are the caller's
  for i in "${!cases[@]}"; do
    IFS='|' read -r line expected <<<"${cases[i]}"
    offered=$(sorted_words "${out[i + 1]:-}")
    if [ "$offered" != "$expected" ]; then
      echo "FAIL: $who offers '$offered' for '$line', expected '$expected'"
      failures=$((failures + 1))
    fi
  done
}
