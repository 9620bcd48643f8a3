#!/usr/bin/env bash
# Runs one of the page's browser test files (node's test runner, headless
# Chromium or Firefox). 77: skipped, without node, the browser or the built
# page.
#   tests/web/run_page_test.sh TEST_FILE.js
set -uo pipefail
if ! command -v node >/dev/null; then
  echo "node is not installed: skipped"
  exit 77
fi
if [[ $1 == *firefox* ]]; then
  if [[ -z ${FIREFOX:-} ]] && ! command -v firefox-esr >/dev/null; then
    echo "firefox-esr is not installed: skipped"
    exit 77
  fi
elif [[ -z ${CHROMIUM:-} ]] && ! command -v chromium >/dev/null; then
  echo "chromium is not installed: skipped"
  exit 77
fi
if [[ ! -f ${PELMORIN_WEB_PAGE:-}/index.html ]]; then
  echo "the page is not built in ${PELMORIN_WEB_PAGE:-?}: skipped"
  exit 77
fi
# Node before 22 has its WebSocket, which the Firefox tests use, behind a flag.
flags=()
node -e WebSocket 2>/dev/null || flags=(--experimental-websocket)
exec node "${flags[@]}" --test "$1"
