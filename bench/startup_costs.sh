#!/usr/bin/env bash
# What each part of the start-up and of the save costs: a variant build with one part taken
# out (bench/variants/NAME.patch) timed against the unchanged build, both built alike from a
# copy of this checkout, in the folder of a configuration of 20 entries and the player `true`.
# The ratio is the unchanged build's time over the variant's: 1.02 is a part that costs 2 %.
# A variant's first line says what it takes out, its second the modes it is timed in
# ("options" is the option list; -C is the dialogue saving 20 entries over the configuration,
# its answers given by a shell line that both sides share). VARIANTS names some of them
# (default: all).
source "$(dirname "$0")/common.sh"
build
variants_dir=$work/variants
mkdir -p "$variants_dir"

# variant_build NAME [PATCH]: the program built from a copy of this checkout with the patch
# applied, as the release build is but without the tests, in $variants_dir/NAME/build.
variant_build() {
  local tree=$variants_dir/$1
  rm -rf "$tree/source"
  mkdir -p "$tree/source"
  git -C "$root" ls-files -z | (cd "$root" && tar --null -T - -cf -) | tar -xf - -C "$tree/source"
  if [ -n "${2:-}" ]; then
    patch -s -p1 -d "$tree/source" < "$2" || { echo "$2 no longer applies" >&2; exit 1; }
  fi
  (cd "$tree/source" && cmake -S . -B "$tree/build" "${linux_options[@]}" -DBUILD_TESTING=OFF \
    >/dev/null)
  cmake --build "$tree/build" -j "$jobs" --target solfara >/dev/null
}

cd "$work"
mkdir -p costs
cd costs
{
  printf '%-30s' true
  for k in $(seq 1 20); do printf '%-30s' "E$k.VOC"; done
} > SOLFARA.CFG
{
  printf 'true\r'
  for k in $(seq 1 20); do printf 'E%d.VOC\r' "$k"; done
} > answers
unset COMSPEC

# line_of MODE PROGRAM: the command line that runs the program in the mode.
line_of() {
  case $1 in
    options) echo "$2" ;;
    -C) echo "/bin/sh -c 'exec $2 -C < answers > /dev/null'" ;;
    *) echo "$2 $1" ;;
  esac
}
variant_build unchanged
unchanged=$variants_dir/unchanged/build/solfara

# The runs of each mode, as the other benchmarks time them.
declare -A runs=(
  [options]="--warmup 100 --runs ${RUNS:-2000}"
  [-R]="--warmup 30 --runs ${RUNS:-1000}"
  [-L]="--warmup 10 --runs $((${RUNS:-1000} / 4)) --block 3"
  [-C]="--warmup 10 --runs $((${RUNS:-1000} / 2)) --block 5"
)
# Every variant is timed, whichever could not be.
keep_going=1

patches=()
if [ -n "${VARIANTS:-}" ]; then
  for name in $VARIANTS; do patches+=("$root/bench/variants/$name.patch"); done
else
  patches=("$root"/bench/variants/*.patch)
fi
for patch in "${patches[@]}"; do
  name=$(basename "$patch" .patch)
  variant_build "$name" "$patch"
  echo "without $(head -1 "$patch")"
  for mode in $(sed -n '2s/^modes: //p' "$patch"); do
    fresh unchanged="$unchanged" copy="$unchanged" variant="$variants_dir/$name/build/solfara"
    echo "  ${mode/options/the option list}, unchanged against the variant:"
    pairs "${name}_${mode#-}" ${runs[$mode]} --copy "$(line_of "$mode" "$bin/copy")" \
      unchanged "$(line_of "$mode" "$bin/unchanged")" variant "$(line_of "$mode" "$bin/variant")"
  done
done
exit "$cannot_measure"
