#!/bin/sh
# The chart as a Debian desktop gets it: installs into a scratch root, checks
# the manual page and the menu entry, builds the .deb and has lintian look at
# it, then (as root) installs it with dpkg, runs the installed chart, and
# purges it again, checking that nothing it brought is left behind.
#   tests/package_check.sh [BUILD_FOLDER]   (default: build/release)
# Ends with 77 (skipped) after the checks that need no root when not root, or
# when a pelmorin-chart package is installed already (it is not ours to remove).
set -eu
src=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$src/build/release}
at="06-21-2026 12:00:00"

fail() {
  echo "package check: $*" >&2
  exit 1
}
step() { echo "-- $*"; }

missing=""
need() {  # command, the Debian package that has it
  command -v "$1" >/dev/null 2>&1 || missing="$missing $2"
}
need cmake cmake
need cpack cmake
need dpkg-deb dpkg
need dpkg-shlibdeps dpkg-dev
need file file  # cpack runs it to find the binaries for dpkg-shlibdeps
need lintian lintian
need desktop-file-validate desktop-file-utils
need man man-db
need groff groff-base
need gzip gzip
need readelf binutils
[ -z "$missing" ] || fail "missing tools; apt-get install$missing"

tmp=$(mktemp -d)
installed=""
cleanup() {
  # A check that failed half-way must not leave the package on the machine.
  if [ -n "$installed" ]; then dpkg -P pelmorin-chart >/dev/null 2>&1 || true; fi
  rm -rf "$tmp"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
export LC_ALL=C.UTF-8

# Width and height of a PNG, from its header; no image tools needed.
png_size() {
  # shellcheck disable=SC2046 # the eight numbers are meant to split
  set -- $(od -An -tu1 -j16 -N8 "$1")
  [ $# -eq 8 ] || { echo "not-a-png"; return; }
  echo "$(( ($1 << 24) | ($2 << 16) | ($3 << 8) | $4 ))x$(( ($5 << 24) | ($6 << 16) | ($7 << 8) | $8 ))"
}

step "configure and build in $build"
cmake -S "$src" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j "$(nproc)" >/dev/null

step "cmake --install into a scratch root"
root=$tmp/root
prefix=/usr/local
DESTDIR=$root cmake --install "$build" --prefix "$prefix" >/dev/null
at_prefix=$root$prefix
chart=$at_prefix/bin/pelmorin-chart
page=$at_prefix/share/man/man6/pelmorin-chart.6
entry=$at_prefix/share/applications/pelmorin-chart.desktop
for file in "$page" "$entry" "$at_prefix/share/doc/pelmorin-chart/copyright"; do
  [ -s "$file" ] || fail "not installed: ${file#"$root"}"
done
[ -x "$chart" ] || fail "not installed as a program: ${chart#"$root"}"
for size in 16 32 48 64 128 256; do
  icon=$at_prefix/share/icons/hicolor/${size}x$size/apps/pelmorin-chart.png
  [ -s "$icon" ] || fail "not installed: ${icon#"$root"}"
  got=$(png_size "$icon")
  [ "$got" = "${size}x$size" ] || fail "${icon#"$root"} is $got, not ${size}x$size"
done
version=$("$chart" --version) || fail "the installed chart does not run"
echo "   $version"

step "manual page renders without warnings"
groff -ww -man -Tutf8 "$page" >/dev/null 2>"$tmp/groff.err" || fail "groff failed on the manual page"
[ ! -s "$tmp/groff.err" ] || { cat "$tmp/groff.err" >&2; fail "groff -ww warns about the manual page"; }
MANWIDTH=80 man --warnings=w -l "$page" >"$tmp/page.txt" 2>"$tmp/man.err" ||
  fail "man -l cannot show the manual page"
[ ! -s "$tmp/man.err" ] || { cat "$tmp/man.err" >&2; fail "man -l warns about the manual page"; }
for heading in NAME SYNOPSIS DESCRIPTION OPTIONS KEYS "EXIT STATUS" ENVIRONMENT EXAMPLES; do
  grep -q "^$heading\$" "$tmp/page.txt" || fail "the rendered manual page has no $heading section"
done

step "desktop entry validates"
desktop-file-validate "$entry" >"$tmp/desktop.out" 2>&1 || { cat "$tmp/desktop.out" >&2; fail "desktop-file-validate rejects the entry"; }
# A hint too (a second main category lists the chart twice in some menus).
[ ! -s "$tmp/desktop.out" ] || { cat "$tmp/desktop.out" >&2; fail "desktop-file-validate has remarks on the entry"; }

step "cpack builds the Debian package"
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$tmp/package" >"$tmp/cpack.out" 2>&1 ||
  { cat "$tmp/cpack.out" >&2; fail "cpack failed"; }
set -- "$tmp"/package/pelmorin-chart_*.deb
if [ $# -ne 1 ] || [ ! -f "$1" ]; then fail "cpack made no single pelmorin-chart .deb"; fi
deb=$1
echo "   $(basename "$deb")"
dpkg-deb -x "$deb" "$tmp/deb"
packed_page=$tmp/deb/usr/share/man/man6/pelmorin-chart.6.gz
for file in usr/bin/pelmorin-chart usr/share/man/man6/pelmorin-chart.6.gz \
    usr/share/applications/pelmorin-chart.desktop usr/share/doc/pelmorin-chart/copyright \
    usr/share/doc/pelmorin-chart/changelog.Debian.gz \
    usr/lib/systemd/system/pelmorin-chart-console.service; do
  [ -s "$tmp/deb/$file" ] || fail "the package has no /$file"
done
[ ! -e "$tmp/deb/usr/share/man/man6/pelmorin-chart.6" ] || fail "the package has an uncompressed manual page"
# gzip -9n: no file name (flags 0), no time stamp (0), best compression (2).
header=$(od -An -tu1 -j3 -N6 "$packed_page" | tr -s ' ' | sed 's/^ //')
[ "$header" = "0 0 0 0 0 2" ] || fail "the packed manual page is not gzip -9n (header bytes: $header)"
gzip -dc "$packed_page" | cmp -s - "$src/packaging/pelmorin-chart.6" ||
  fail "the packed manual page is not packaging/pelmorin-chart.6"
! readelf -S "$tmp/deb/usr/bin/pelmorin-chart" | grep -Eq '\.(symtab|comment)' ||
  fail "the packed binary is not stripped of its symbols and .comment"
dpkg-deb -f "$deb" Recommends | grep -qw hicolor-icon-theme ||
  fail "Recommends does not name hicolor-icon-theme, the icons' theme"
dpkg-deb -f "$deb" Depends | grep -q libsdl2 || fail "Depends does not name SDL: dpkg-shlibdeps did not run"
! dpkg-deb -f "$deb" Depends | grep -q libgif || fail "Depends names giflib, which only the tests use"

step "lintian"
"$src/tests/lintian_check.sh" "$deb" || fail "lintian refuses the package"

if [ "$(id -u)" -ne 0 ]; then
  echo "package check: not root, skipping dpkg -i / -P of the package" >&2
  exit 77
fi
package_state() {
  state=$(dpkg-query -W -f='${db:Status-Status}' pelmorin-chart 2>/dev/null) || state=""
  echo "${state:-not-installed}"
}
if [ "$(package_state)" != not-installed ]; then
  echo "package check: a pelmorin-chart package is installed already; skipping dpkg -i / -P" >&2
  exit 77
fi

step "dpkg -i"
installed=yes
dpkg -i "$deb" >"$tmp/dpkg.out" 2>&1 || { cat "$tmp/dpkg.out" >&2; fail "dpkg -i failed"; }
dpkg -L pelmorin-chart >"$tmp/listed"
dpkg-deb -c "$deb" | awk '{print $NF}' | sed 's|^\./|/|; s|/$||' | grep -v '^$' >"$tmp/packed"
while read -r path; do
  grep -qx "$path" "$tmp/listed" || fail "dpkg -L does not list $path"
done <"$tmp/packed"
[ "$(/usr/bin/pelmorin-chart --version)" = "$version" ] ||
  fail "the installed /usr/bin/pelmorin-chart is not $version"
SDL_AUDIODRIVER=dummy /usr/bin/pelmorin-chart --display=headless --at="$at" --frozen \
  --frames=40 --snapshot="$tmp/snapshot.png" || fail "the installed chart failed a headless run"
[ "$(png_size "$tmp/snapshot.png")" = 640x200 ] || fail "the installed chart wrote no 640 x 200 snapshot"
# The console's unit starts the installed chart, and only once enabled.
grep -qx 'ExecStart=pelmorin-chart --display=kms' \
  /usr/lib/systemd/system/pelmorin-chart-console.service ||
  fail "the console's unit does not start pelmorin-chart --display=kms"
! ls /etc/systemd/system/*.wants/pelmorin-chart-console.service >/dev/null 2>&1 ||
  fail "installing the package enabled the console's unit"
# Slimmed-down systems may tell dpkg to leave manual pages out.
if grep -qs '^path-exclude.*/usr/share/man' /etc/dpkg/dpkg.cfg /etc/dpkg/dpkg.cfg.d/*; then
  echo "   dpkg leaves manual pages out here; not looking for the installed one"
else
  [ "$(man -w pelmorin-chart)" = /usr/share/man/man6/pelmorin-chart.6.gz ] ||
    fail "man -w pelmorin-chart does not find /usr/share/man/man6/pelmorin-chart.6.gz"
  MANWIDTH=80 man pelmorin-chart 2>/dev/null | grep -q "sky clock" || fail "man pelmorin-chart shows no page"
fi

step "dpkg -P, and nothing left behind"
# What was a file, a link or a folder while installed.
while read -r path; do
  if [ -d "$path" ] && [ ! -L "$path" ]; then echo "$path" >>"$tmp/folders"
  else echo "$path" >>"$tmp/files"; fi
done <"$tmp/listed"
dpkg -P pelmorin-chart >"$tmp/dpkg.out" 2>&1 || { cat "$tmp/dpkg.out" >&2; fail "dpkg -P failed"; }
installed=""
[ "$(package_state)" = not-installed ] || fail "pelmorin-chart is $(package_state) after dpkg -P"
left=0
while read -r path; do
  if [ -e "$path" ] || [ -L "$path" ]; then echo "left behind: $path" >&2; left=1; fi
done <"$tmp/files"
# A folder may stay when another package has it too, but not empty and ours alone.
while read -r path; do
  if [ -d "$path" ] && [ -z "$(ls -A "$path")" ] && ! dpkg -S "$path" >/dev/null 2>&1; then
    echo "left behind: empty folder $path" >&2
    left=1
  fi
done <"$tmp/folders"
[ "$left" -eq 0 ] || fail "dpkg -P left files behind"
[ ! -e /usr/share/doc/pelmorin-chart ] || fail "dpkg -P left /usr/share/doc/pelmorin-chart"

echo "package ok: $(basename "$deb") installs, runs and purges cleanly"
