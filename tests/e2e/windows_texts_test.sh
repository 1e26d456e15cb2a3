#!/usr/bin/env bash
# The texts of the Windows zip: the zip that scripts/windows-zip makes of them passes its
# check, and the check finds each fault put on purpose into a copy of the README: a byte
# outside ASCII, a line end without CR, and each kind of Linux-only text.
# Argument: the source folder.
set -euo pipefail
source=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

printf 'MZ' >"$scratch/solfara.exe"
if ! "$source/scripts/windows-zip" "$scratch/solfara.exe" "$scratch/good.zip" solfara >"$scratch/out"; then
  fail "the Windows texts fail their check:"
  cat "$scratch/out"
fi

# finds WHAT README MANUAL LINE: a zip of the two texts given fails the check, which says the
# line (a whole line of its output, an extended regular expression).
finds() {
  local what=$1 readme=$2 manual=$3 line=$4
  rm -f "$scratch/bad.zip"
  "$source/scripts/zip-reproducible" "$scratch/bad.zip" solfara "README.txt=$readme" \
    "solfara.txt=$manual"
  if "$source/scripts/check-windows-texts" "$scratch/bad.zip" >"$scratch/out"; then
    fail "$what passes the check"
  elif ! grep -Eqx "$line" "$scratch/out"; then
    fail "$what: no line matching '$line' in:"
    cat "$scratch/out"
  fi
}

# Each row: a line added to the README (printf's escapes), and what the check must say of that
# line, after its file and line number.
spoilt=(
  'caf\303\251|the byte 0xc3 at column 4 is outside ASCII'
  'run \342\206\222 here|the byte 0xe2 at column 5 is outside ASCII'
  'COMSPEC=/bin/sh|Linux-only text \(/bin/sh\): /bin/sh'
  'ends on SIGHUP|Linux-only text \(a signal\): SIGHUP'
  'see man solfara|Linux-only text \(man\): man s'
  'install solfara_1.0.0-1_amd64.deb|Linux-only text \(\.deb\): \.deb'
  'or the .rpm beside it|Linux-only text \(\.rpm\): \.rpm'
  'apt install ./the-package|Linux-only text \(a Linux command\): apt'
  'then sudo make install|Linux-only text \(a Linux command\): sudo'
  'as a systemd unit|Linux-only text \(systemd\): systemd'
  'in /usr/share/doc|Linux-only text \(a Linux path\): /usr/'
  'copy it to ~/sounds|Linux-only text \(a Linux path\): ~/'
)
crlf() { sed 's/\r*$/\r/'; }
crlf <"$source/docs/solfara-windows.txt" >"$scratch/solfara.txt"
added=$(($(wc -l <"$source/docs/README-windows.txt") + 1))
for row in "${spoilt[@]}"; do
  line=${row%%|*}
  # shellcheck disable=SC2059 # the row's escapes are printf's
  { crlf <"$source/docs/README-windows.txt"; printf "$line\r\n"; } >"$scratch/spoilt.txt"
  finds "'$line'" "$scratch/spoilt.txt" "$scratch/solfara.txt" "solfara/README\.txt:$added: ${row#*|}"
done

# A line end without CR, in the manual this time.
crlf <"$source/docs/README-windows.txt" >"$scratch/README.txt"
sed 's/\r$//' "$scratch/solfara.txt" >"$scratch/lf.txt"
finds "LF line ends" "$scratch/README.txt" "$scratch/lf.txt" 'solfara/solfara\.txt:1: a line end without CR'

[ "$failures" -eq 0 ] || exit 1
echo "the Windows texts pass, and ${#spoilt[@]} spoilt copies and LF line ends fail the check"
