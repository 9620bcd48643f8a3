#!/usr/bin/env bash
# Makes the proof's expected digests (tests/web/frame_proof_digests.txt) again
# from the long double build on x86-64, after a change to the drawing, the
# clock or the calendar that is meant, and says which parts changed: look at
# why each did before committing the file.
#   tests/refresh_proof_digests.sh [BUILD_FOLDER, default build/release]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
reference=$build/frame_proof_reference
digests=tests/web/frame_proof_digests.txt
if [[ $(uname -m) != x86_64 ]]; then
  echo "the digests are the x86-64 long double build's; this machine is $(uname -m)" >&2
  exit 2
fi
if [[ ! -x $reference ]]; then
  echo "no $reference: build it first (cmake --build --preset release)" >&2
  exit 2
fi
work=$(mktemp)
trap 'rm -f "$work"' EXIT
changed=0
parts=0
while IFS= read -r line; do
  if [[ $line == \#* || -z $line ]]; then
    printf '%s\n' "$line" >>"$work"
    continue
  fi
  read -r mode first last old <<<"$line"
  new=$("$reference" "$mode" "$first" "$last" | sha256sum | cut -d' ' -f1)
  printf '%s %s %s %s\n' "$mode" "$first" "$last" "$new" >>"$work"
  parts=$((parts + 1))
  if [[ $new != "$old" ]]; then
    changed=$((changed + 1))
    echo "changed: $mode $first $last"
  fi
done <"$digests"
cp "$work" "$digests"
echo "$changed of $parts parts changed"
