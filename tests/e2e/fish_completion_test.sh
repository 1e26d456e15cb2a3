#!/usr/bin/env bash
# The fish completion as fish loads it from an installation: in a folder fish searches by
# default, and offering the words of every shell's cases there. From a build, an
# installation into ~/.local is loaded too.
# Arguments: the build folder to install from, or --root and a folder that holds an
# installation already (an unpacked package).
# shellcheck source-path=SCRIPTDIR
# shellcheck disable=SC2016 # fish expands its own variables
set -euo pipefail
here=$(dirname "$0")
source "$here/completion_cases.sh"
installation "$@"
failures=0
mapfile -t cases < <(completion_cases)

# fish_run HOME [VARIABLE=VALUE...]: runs fish_complete.fish on every case's line, with only
# these in fish's environment; its configuration is the system's, its home empty. fish loads
# the completion of a command only when the command is on PATH: PATH names the installed one.
fish_run() {
  local home=$1
  shift
  mkdir -p "$home"
  env -i PATH=/usr/bin:/bin HOME="$home" "$@" \
    timeout 60 fish "$here/fish_complete.fish" "${cases[@]%%|*}" </dev/null
}

# check_loaded FILE HOME [VARIABLE=VALUE...]: fish run so loads the completion from FILE,
# and it offers each case's words.
check_loaded() {
  local file=$1
  shift
  check_offers "fish with $*" "$file" < <(fish_run "$@")
}

# Where fish searches by default, with a home of its own: with no XDG_DATA_DIRS, and with the
# value the XDG base directories give for none (desktop sessions set it so).
xdg_default=/usr/local/share:/usr/share
search() {
  env -i PATH=/usr/bin:/bin HOME="$scratch/empty" "$@" fish -c 'string join \n $fish_complete_path'
}
file=$(installed_file "$root" solfara.fish)
folder=$(dirname "/${file#"$root"/}")
searched=$(search && search XDG_DATA_DIRS=$xdg_default)
if ! grep -qxF -- "$folder" <<<"$searched"; then
  echo "FAIL: the completion is installed in $folder, which fish does not search by default"
  failures=$((failures + 1))
fi
# Loaded from the installation by those same data folders, under the root.
rooted=$root${xdg_default//:/:$root}
check_loaded "$file" "$scratch/empty" XDG_DATA_DIRS="$rooted" \
  PATH="$root/usr/local/bin:$root/usr/bin:/usr/bin:/bin"

# Installed into ~/.local, the completion is found in the user's own data folder.
if [ "$1" != --root ]; then
  cmake --install "$1" --prefix "$scratch/home/.local" >/dev/null
  check_loaded "$scratch/home/.local/share/fish/vendor_completions.d/solfara.fish" "$scratch/home" \
    PATH="$scratch/home/.local/bin:/usr/bin:/bin"
fi

[ "$failures" -eq 0 ] && echo "fish completion: all ${#cases[@]} cases pass"
exit "$failures"
