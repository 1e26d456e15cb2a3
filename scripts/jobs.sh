# Sourced by the scripts that build or run tests: the number of jobs they run at once in
# "jobs". Every core unless JOBS says otherwise, as a user on a shared machine may want.
jobs=${JOBS:-$(nproc)}
if ! [[ $jobs =~ ^[1-9][0-9]*$ ]]; then
  echo "JOBS must be a whole number of jobs, 1 or more, not \"$jobs\"" >&2
  exit 2
fi
