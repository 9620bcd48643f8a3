#!/usr/bin/env bash
# The WebAssembly core against the native one: a proof program built both
# ways (tests/web/frame_proof.cpp, tests/web/zone_proof.cpp) prints its
# digests or readings of the same run, which must agree line for line. Where they differ, the first edge or hour that
# does is run again frame by frame (or minute by minute) to name the first
# frame that differs.
#   tests/web/run_proof.sh NATIVE_PROGRAM WEB_PROGRAM.js ARGUMENTS...
# 77: skipped, when the web build or node is missing.
set -uo pipefail
native=$1
web=$2
shift 2
if [[ ! -f $web ]] || ! command -v node >/dev/null; then
  echo "no WebAssembly proof program at $web, or no node: build the web preset (./chart.sh web)"
  exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$native" "$@" >"$work/native" &
native_pid=$!
node "$web" "$@" >"$work/web"
web_status=$?
wait "$native_pid"
native_status=$?
if ((native_status != 0 || web_status != 0)); then
  echo "the proof program failed: native $native_status, WebAssembly $web_status"
  exit 1
fi
lines=$(wc -l <"$work/native")
if ((lines > 0)) && cmp -s "$work/native" "$work/web"; then
  echo "$* : all $lines lines agree between native and WebAssembly"
  exit 0
fi

first=$(diff "$work/native" "$work/web" | grep -m1 '^<' | cut -c3-)
echo "native and WebAssembly differ, first at: $first"
if [[ $1 == frames && $first =~ ^edge\ ([0-9]+) ]]; then
  edge=${BASH_REMATCH[1]}
  "$native" frames "$edge" "$edge" each >"$work/native-each"
  node "$web" frames "$edge" "$edge" each >"$work/web-each"
  echo "first frame that differs: $(diff "$work/native-each" "$work/web-each" | grep -m1 '^<' | cut -c3-)"
elif [[ $1 == clock && $first =~ ^hour\ ([0-9]+) ]]; then
  hour=$((10#${BASH_REMATCH[1]}))
  "$native" clock "$hour" "$hour" each >"$work/native-each"
  node "$web" clock "$hour" "$hour" each >"$work/web-each"
  echo "first minute that differs: $(diff "$work/native-each" "$work/web-each" | grep -m1 '^<' | cut -c3-)"
fi
exit 1
