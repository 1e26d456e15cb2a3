#!/usr/bin/env bash
# The case runner under wine finds a wrong expected file: each row runs it on a copy of a case
# with one file changed, which must fail naming the case, the host and that file alone. The
# copy unchanged passes first, and a skip line for wine skips with its reason.
# Argument: the folder of the cases.
set -euo pipefail
cases=${1:?the cases folder}
runner=$(dirname "$0")/case_test.sh
: "${TEST_ROOT:?}"
mkdir -p "$TEST_ROOT"
scratch=$(mktemp -d "$TEST_ROOT/selftest.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
failures=0

fail() {
  echo "FAILED: $*"
  failures=$((failures + 1))
}

# Each row: the case, the file changed, and the change: a sed script, or "remove".
rows=(
  'configure_two_answers|stdout|s/A\.VOC/B.VOC/'
  'configure_two_answers|cfg-after|remove'
  'list_play_in_order|commands|1!G;h;$!d'
  'keys_configure_two_answers|screen|2s/A\.VOC/X.VOC/'
  'keys_configure_two_answers|cursor|s/1/2/'
  'differs_interpreter_windows|switch|s#/C#-c#'
)

# Runs the runner on a copy of the case, its output in $scratch/out; the exit code in $code.
run_copy() {
  code=0
  bash "$runner" "$1" >"$scratch/out" 2>&1 || code=$?
}

for row in "${rows[@]}"; do
  IFS='|' read -r name file change <<<"$row"
  copy=$scratch/$name
  rm -rf "$copy"
  cp -R "$cases/$name" "$copy"
  run_copy "$copy"
  if [ "$code" -ne 0 ]; then
    fail "$name as it stands: exit code $code"
    cat "$scratch/out"
    continue
  fi
  if [ "$change" = remove ]; then
    rm "$copy/$file"
  else
    sed -i "$change" "$copy/$file"
    cmp -s "$copy/$file" "$cases/$name/$file" && fail "$name: the change of $file changed nothing"
  fi
  run_copy "$copy"
  named=$(grep -o "case $name on wine: [a-z-]* differs" "$scratch/out" || true)
  if [ "$code" -eq 1 ] && [ "$named" = "case $name on wine: $file differs" ]; then
    echo "ok: $name with $file changed fails naming it"
  else
    fail "$name with $file changed: exit code $code, naming '${named//$'\n'/, }'"
    cat "$scratch/out"
  fi
done

copy=$scratch/skipped
cp -R "$cases/options_none" "$copy"
printf 'linux: not this one\nwine: the reason given\n' >"$copy/skip"
run_copy "$copy"
if [ "$code" -eq 77 ] &&
  grep -qx 'case skipped on wine: skipped: the reason given' "$scratch/out"; then
  echo "ok: a skip line for wine skips with its reason"
else
  fail "a skip line for wine: exit code $code"
  cat "$scratch/out"
fi

[ "$failures" -eq 0 ]
