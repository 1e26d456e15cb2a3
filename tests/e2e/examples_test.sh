#!/usr/bin/env bash
# The examples: each is the text of one block of the README, and the README shows no other;
# each passes its own validator (systemd-analyze verify for a unit, desktop-file-validate for
# the autostart entry), which finds the fault in a copy spoilt on purpose; and an installation
# puts exactly these files in share/doc/solfara/examples.
# Arguments: the source folder, the program built, the build folder.
set -euo pipefail
source=$1
program=$2
build=$3
examples=$source/packaging/examples
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# Each row: the example, and what checks it: the system's manager, a user's, or the desktop
# entry's validator.
cases=(
  'solfara-boot.service|system' # the boot sound, before anyone logs in
  'solfara.service|user'        # the login sound of a systemd user
  'solfara.desktop|desktop'     # the login sound of an XDG desktop
)
# listing FOLDER: the names in the folder, sorted, one a line.
listing() {
  find "$1" -mindepth 1 -maxdepth 1 -printf '%f\n' | sort
}
names=$(printf '%s\n' "${cases[@]%%|*}" | sort)
if [ "$(listing "$examples")" != "$names" ]; then
  fail "packaging/examples holds $(listing "$examples" | paste -sd' '), the test checks $names"
fi

# The README's ini blocks, each in a file named by the line its text starts on.
mkdir -p "$scratch/readme"
awk -v dir="$scratch/readme" '
  /^```ini$/ { file = dir "/" NR + 1; printf "" > file; inside = 1; next }
  /^```$/ && inside { inside = 0; close(file); next }
  inside { print > file }' "$source/README.md"
for row in "${cases[@]}"; do
  name=${row%%|*}
  shown=0
  for block in "$scratch"/readme/*; do
    cmp -s "$block" "$examples/$name" && shown=$((shown + 1))
  done
  [ "$shown" -eq 1 ] || fail "the README shows the text of $name $shown times, expected once"
done
for block in "$scratch"/readme/*; do
  matched=no
  for row in "${cases[@]}"; do
    cmp -s "$block" "$examples/${row%%|*}" && matched=yes
  done
  [ "$matched" = yes ] || fail "the README's ini block at line ${block##*/} is no example's text"
done

# validate KIND FILE: what the validator of KIND prints on FILE (nothing for a clean one), in
# an environment of its own. A unit is checked as a copy that starts the program built, since
# verify requires ExecStart's program to exist.
mkdir -p "$scratch/bin" "$scratch/home" "$scratch/runtime"
chmod 700 "$scratch/runtime"
ln -s "$(realpath "$program")" "$scratch/bin/solfara"
validate() {
  local kind=$1 file=$2 isolated=(env -i PATH=/usr/bin:/bin HOME="$scratch/home")
  case $kind in
    system) "${isolated[@]}" systemd-analyze verify "$file" 2>&1 ;;
    user) "${isolated[@]}" XDG_RUNTIME_DIR="$scratch/runtime" systemd-analyze --user verify "$file" 2>&1 ;;
    desktop) "${isolated[@]}" desktop-file-validate "$file" 2>&1 ;;
  esac || echo "(exit status $?)"
}
for row in "${cases[@]}"; do
  IFS='|' read -r name kind <<<"$row"
  mkdir -p "$scratch/clean" "$scratch/spoilt"
  clean=$scratch/clean/$name
  sed "s|^ExecStart=/usr/bin/solfara |ExecStart=$scratch/bin/solfara |" "$examples/$name" >"$clean"
  if [ "$kind" != desktop ] && cmp -s "$clean" "$examples/$name"; then
    fail "$name starts no /usr/bin/solfara"
  fi
  found=$(validate "$kind" "$clean")
  [ -z "$found" ] || fail "$name fails its check: $found"
  # A key misspelt must be found: the check runs for real here.
  sed 's/^Type=/Typ=/' "$clean" >"$scratch/spoilt/$name"
  found=$(validate "$kind" "$scratch/spoilt/$name")
  [ -n "$found" ] || fail "$name with Typ= for Type= passes its check, which so shows nothing"
done

# The installation: exactly the examples, in the documents' folder.
DESTDIR=$scratch/root cmake --install "$build" >/dev/null
installed=$(find "$scratch/root" -type d -path '*/share/doc/solfara/examples')
if [ -z "$installed" ]; then
  fail "the installation has no share/doc/solfara/examples"
elif [ "$(listing "$installed")" != "$names" ] || ! diff -r "$examples" "$installed" >/dev/null; then
  fail "the installation's $installed holds $(listing "$installed" | paste -sd' '), not the examples"
fi

[ "$failures" -eq 0 ] && echo "examples: all ${#cases[@]} pass"
exit "$failures"
