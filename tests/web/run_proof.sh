#!/usr/bin/env bash
# One build of the chart against another: a proof program built both ways
# (tests/web/frame_proof.cpp, tests/web/zone_proof.cpp) prints its digests or
# readings of the same run, which must agree line for line, and for the frame
# proof be the expected ones of the digests file. Where the builds differ, the
# first edge or hour that does is run again frame by frame (or minute by
# minute) to name the first frame that differs.
#   tests/web/run_proof.sh DIGESTS|- PROGRAM OTHER_PROGRAM ARGUMENTS...
# A program whose name ends in .js runs under node. 77: skipped, when it or
# node is missing. The digests file holds a line "MODE FIRST LAST SHA256" for
# each part, the SHA-256 of the lines the reference build prints; with "-"
# the two runs are only held to each other. A cross build's programs run
# through PELMORIN_CHART_EMULATOR (its words separated by blanks).
set -uo pipefail
digests=$1
programs=("$2" "$3")
shift 3
for program in "${programs[@]}"; do
  if [[ $program == *.js ]] && { [[ ! -f $program ]] || ! command -v node >/dev/null; }; then
    echo "no WebAssembly proof program at $program, or no node: build the web preset (./chart.sh web)"
    exit 77
  fi
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
run() {
  # shellcheck disable=SC2086 # the emulator's words
  if [[ $1 == *.js ]]; then node "$@"; else ${PELMORIN_CHART_EMULATOR:-} "$@"; fi
}

start=$(date +%s%N)
run "${programs[0]}" "$@" >"$work/one" &
one_pid=$!
run "${programs[1]}" "$@" >"$work/other"
other_status=$?
wait "$one_pid"
one_status=$?
took=$(( ($(date +%s%N) - start) / 1000000 ))
if ((one_status != 0 || other_status != 0)); then
  echo "the proof program failed: $one_status, $other_status"
  exit 1
fi
lines=$(wc -l <"$work/one")
if ! ((lines > 0)) || ! cmp -s "$work/one" "$work/other"; then
  first=$(diff "$work/one" "$work/other" | grep -m1 '^<' | cut -c3-)
  echo "the two builds differ, first at: $first"
  if [[ $1 == @(frames|states) && $first =~ ^edge\ ([0-9]+) ]]; then
    edge=${BASH_REMATCH[1]}
    run "${programs[0]}" "$1" "$edge" "$edge" each >"$work/one-each"
    run "${programs[1]}" "$1" "$edge" "$edge" each >"$work/other-each"
    echo "first that differs: $(diff "$work/one-each" "$work/other-each" | grep -m1 '^<' | cut -c3-)"
  elif [[ $1 == clock && $first =~ ^hour\ ([0-9]+) ]]; then
    hour=$((10#${BASH_REMATCH[1]}))
    run "${programs[0]}" clock "$hour" "$hour" each >"$work/one-each"
    run "${programs[1]}" clock "$hour" "$hour" each >"$work/other-each"
    echo "first minute that differs: $(diff "$work/one-each" "$work/other-each" | grep -m1 '^<' | cut -c3-)"
  fi
  exit 1
fi

if [[ $digests == - ]]; then
  echo "$*: all $lines lines agree between the two builds (${took} ms)"
  exit 0
fi
part="$1 $2 $3"
got=$(sha256sum <"$work/one" | cut -d' ' -f1)
expected=$(awk -v part="$part" '$1 " " $2 " " $3 == part { print $4 }' "$digests")
if [[ $got != "$expected" ]]; then
  echo "both builds agree, but not with the expected digests of $digests;"
  echo "after a change to the drawing that is meant, the line there is: $part $got"
  exit 1
fi
echo "$part: all $lines digests agree between the two builds and with $digests (${took} ms)"
