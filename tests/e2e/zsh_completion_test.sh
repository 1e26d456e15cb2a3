#!/usr/bin/env bash
# The zsh completion as zsh loads it from an installation: in a folder of zsh's default
# fpath, and offering the words of every shell's cases there.
# Arguments: the build folder to install from, or --root and a folder that holds an
# installation already (an unpacked package).
# shellcheck source-path=SCRIPTDIR
set -euo pipefail
here=$(dirname "$0")
source "$here/completion_cases.sh"
installation "$@"
failures=0

file=$(installed_file "$root" _solfara)
folder=$(dirname "/${file#"$root"/}")
searched=$(zsh -fc 'print -rl -- $fpath')
if ! grep -qxF -- "$folder" <<<"$searched"; then
  echo "FAIL: the completion is installed in $folder, which zsh does not search by default"
  failures=$((failures + 1))
fi

mapfile -t cases < <(completion_cases)
check_offers zsh "$file" < <(env -i PATH=/usr/bin:/bin HOME="$scratch" TERM=xterm \
  timeout 60 zsh -f "$here/zsh_complete.zsh" "$root" "${cases[@]%%|*}")

[ "$failures" -eq 0 ] && echo "zsh completion: all ${#cases[@]} cases pass"
exit "$failures"
