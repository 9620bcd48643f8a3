#!/usr/bin/env bash
# Builds the fuzz preset and runs every fuzzer for a bounded time, each on its
# own corpus under build/fuzz/corpus (kept between runs, so coverage grows),
# seeded from tests/fuzz_seeds/<fuzzer>/ where there is one. Fails when any
# fuzzer finds a crash, a leak, undefined behaviour or a slow input; the
# input that did it is left in build/fuzz/artifacts/<fuzzer>/. They run side
# by side, PELMORIN_JOBS (or every core's worth) at a time.
# Usage: tests/run_fuzzers.sh [seconds per fuzzer, default 30]
set -euo pipefail
shopt -s nullglob
cd "$(dirname "$0")/.."

seconds=${1:-30}
if ! [[ $seconds =~ ^[1-9][0-9]*$ ]]; then
  echo "usage: $0 [seconds per fuzzer, a whole number above 0]" >&2
  exit 2
fi

jobs=${PELMORIN_JOBS:-$(nproc)}
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j"$jobs"

build=build/fuzz
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# One fuzzer, its status in its log's folder: the fuzzers run side by side,
# as many at once as there are jobs, each for its own bounded time.
fuzz() {
  local name=$1 corpus=$build/corpus/$1 artifacts=$build/artifacts/$1 log=$build/$1.log
  local seeds=()
  mkdir -p "$corpus" "$artifacts"
  if [[ -d tests/fuzz_seeds/$name ]]; then seeds=("tests/fuzz_seeds/$name"); fi
  local status=0
  "$build/$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$artifacts/" \
    "$corpus" "${seeds[@]}" </dev/null >"$log" 2>&1 || status=$?
  echo "$status" >"$build/$name.status"
}
names=()
while read -r name; do
  [[ -n $name ]] || continue
  names+=("$name")
  rm -f "$build/$name.status"
  while (($(jobs -rp | wc -l) >= jobs)); do wait -n || true; done
  fuzz "$name" &
done <"$build/fuzzers.txt"
wait

failed=()
for name in "${names[@]}"; do
  log=$build/$name.log
  echo "== $name, ${seconds}s"
  if [[ $(cat "$build/$name.status" 2>/dev/null) == 0 ]]; then
    grep -E '^Done|stat::number_of_executed_units' "$log" || true
  else
    failed+=("$name")
    tail -n 60 "$log"
    echo "!! $name failed; the input is in $build/artifacts/$name/, the whole log in $log" >&2
  fi
done

echo "fuzzers: $((${#names[@]} - ${#failed[@]})) passed, ${#failed[@]} failed"
if ((${#failed[@]} > 0)); then
  echo "fuzzers that found a fault: ${failed[*]}" >&2
  exit 1
fi
