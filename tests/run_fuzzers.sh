#!/usr/bin/env bash
# Builds the fuzz preset and runs every fuzzer for a bounded time, each on its
# own corpus under build/fuzz/corpus (kept between runs, so coverage grows),
# seeded from tests/fuzz_seeds/<fuzzer>/ where there is one. Fails when any
# fuzzer finds a crash, a leak, undefined behaviour or a slow input; the
# input that did it is left in build/fuzz/artifacts/<fuzzer>/.
# Usage: tests/run_fuzzers.sh [seconds per fuzzer, default 30]
set -euo pipefail
shopt -s nullglob
cd "$(dirname "$0")/.."

seconds=${1:-30}
if ! [[ $seconds =~ ^[1-9][0-9]*$ ]]; then
  echo "usage: $0 [seconds per fuzzer, a whole number above 0]" >&2
  exit 2
fi

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j"$(nproc)"

build=build/fuzz
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
failed=()
ran=0
# The build lists the fuzzers it made, one name a line.
while read -r name; do
  [[ -n $name ]] || continue
  corpus=$build/corpus/$name
  artifacts=$build/artifacts/$name
  log=$build/$name.log
  mkdir -p "$corpus" "$artifacts"
  seeds=()
  if [[ -d tests/fuzz_seeds/$name ]]; then seeds=("tests/fuzz_seeds/$name"); fi
  echo "== $name, ${seconds}s"
  ran=$((ran + 1))
  if "$build/$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
       -print_final_stats=1 -artifact_prefix="$artifacts/" \
       "$corpus" "${seeds[@]}" </dev/null >"$log" 2>&1; then
    grep -E '^Done|stat::number_of_executed_units' "$log" || true
  else
    failed+=("$name")
    tail -n 60 "$log"
    echo "!! $name failed; the input is in $artifacts/, the whole log in $log" >&2
  fi
done <"$build/fuzzers.txt"

echo "fuzzers: $((ran - ${#failed[@]})) passed, ${#failed[@]} failed"
if ((${#failed[@]} > 0)); then
  echo "fuzzers that found a fault: ${failed[*]}" >&2
  exit 1
fi
