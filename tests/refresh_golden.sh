#!/usr/bin/env bash
# Makes every picture of tests/golden/pictures.txt again with the chart's
# binary, after a change to the drawing that is meant: look at each before
# committing it.
#   tests/refresh_golden.sh [CHART_BINARY]
set -euo pipefail
cd "$(dirname "$0")/.."
chart=${1:-build/release/pelmorin-chart}
while IFS=$'\t' read -r -a fields; do
  [[ ${#fields[@]} -gt 0 && ${fields[0]} != \#* ]] || continue
  picture=${fields[0]}
  "$chart" --display=headless "${fields[@]:1}" --snapshot="$picture"
  echo "made $picture"
done <tests/golden/pictures.txt
