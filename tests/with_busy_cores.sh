#!/bin/sh
# Runs a command with every core kept busy by a loop of its own, as on a
# machine doing other work: the suite must pass like this as it does quietly.
#   tests/with_busy_cores.sh ctest --preset release
set -u
loops=""
for _ in $(seq "$(nproc)"); do
  sh -c 'while :; do :; done' &
  loops="$loops $!"
done
# shellcheck disable=SC2086 # the loops' process ids are words
trap 'kill $loops 2>/dev/null' EXIT INT TERM
"$@"
