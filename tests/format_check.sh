#!/bin/sh
# Every C++ file of the project in the layout of .clang-format, as Debian's
# clang-format lays it out; names the files that are not. Exits 77 (skipped)
# without clang-format. `cmake --build build/release --target format`
# mends them.
set -eu
cd "$(dirname "$0")/.."
command -v clang-format >/dev/null || { echo "skipped: no clang-format"; exit 77; }
files=$(git ls-files '*.cpp' '*.h')
# shellcheck disable=SC2086 # the file names are words
if ! clang-format --dry-run --Werror $files 2>/dev/null; then
  for file in $files; do
    clang-format "$file" | cmp -s - "$file" || echo "not laid out by clang-format: $file"
  done
  exit 1
fi
echo "$(echo "$files" | wc -l) files laid out by clang-format $(clang-format --version | sed 's/.*version //')"
