#!/usr/bin/env bash
# Builds the web page (the web preset, through emscripten's emcmake) for the
# tests that need it. 77: skipped, without emscripten.
#   tests/web/build_page.sh SOURCE_DIR
set -euo pipefail
cd "$1"
if ! command -v emcmake >/dev/null; then
  echo "emscripten is not installed: the web page's tests are skipped"
  exit 77
fi
emcmake cmake --preset web >/dev/null
cmake --build --preset web -j "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
