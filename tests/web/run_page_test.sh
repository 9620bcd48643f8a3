#!/usr/bin/env bash
# Runs one of the page's browser test files (node's test runner, headless
# Chromium). 77: skipped, without node, Chromium or the built page.
#   tests/web/run_page_test.sh TEST_FILE.js
set -uo pipefail
if ! command -v node >/dev/null; then
  echo "node is not installed: skipped"
  exit 77
fi
if [[ -z ${CHROMIUM:-} ]] && ! command -v chromium >/dev/null; then
  echo "chromium is not installed: skipped"
  exit 77
fi
if [[ ! -f ${PELMORIN_WEB_PAGE:-}/index.html ]]; then
  echo "the page is not built in ${PELMORIN_WEB_PAGE:-?}: skipped"
  exit 77
fi
exec node --test "$1"
