#!/usr/bin/env bash
# Builds the web page (through emscripten's emcmake) for the tests that need
# it, inside the calling build's own folder. 77: skipped, without emscripten.
#   tests/web/build_page.sh SOURCE_DIR BUILD_DIR PAGE_DIR WERROR
set -euo pipefail
if ! command -v emcmake >/dev/null; then
  echo "emscripten is not installed: the web page's tests are skipped"
  exit 77
fi
emcmake cmake -S "$1" -B "$2" -DCMAKE_BUILD_TYPE=Release -DPELMORIN_CORE_ONLY=ON \
  -DPELMORIN_WEB=ON -DPELMORIN_TESTS=OFF -DPELMORIN_WEB_PAGE_DIR="$3" \
  -DPELMORIN_WERROR="$4" >/dev/null
cmake --build "$2" -j "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
