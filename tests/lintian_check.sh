#!/bin/sh
# lintian on a Debian package of the chart, every tag shown (pedantic,
# informational and experimental ones too): fails on an error, and on any tag
# of the kinds the package is held free of: hardening flags missing, sections
# left unstripped, misspellings, faults of the menu entry.
#   tests/lintian_check.sh PACKAGE.deb
set -eu
deb=${1:?usage: lintian_check.sh PACKAGE.deb}
out=$(mktemp)
trap 'rm -f "$out"' EXIT
status=0
lintian --pedantic -I -E --fail-on error "$deb" >"$out" 2>&1 || status=$?
cat "$out"
[ "$status" -eq 0 ] || { echo "lintian reports errors" >&2; exit 1; }
refused='^[EWIPX]: [^ ]*: (hardening-|binary-has-unneeded-section|spelling-error-in-|desktop-)'
if grep -Eq "$refused" "$out"; then
  echo "lintian reports tags the package is held free of:" >&2
  grep -E "$refused" "$out" >&2
  exit 1
fi
