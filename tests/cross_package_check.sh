#!/bin/sh
# A cross build's Debian package, checked on the machine that made it: its
# Debian file name and Architecture, the target's libraries in its Depends,
# a binary for the target's processor that runs under the emulator and draws
# the golden picture, and lintian.
#   tests/cross_package_check.sh BUILD_FOLDER ARCH
# The build folder is one configured with cmake/toolchains/ARCH.cmake.
set -eu
src=$(cd "$(dirname "$0")/.." && pwd)
build=${1:?usage: cross_package_check.sh BUILD_FOLDER ARCH}
arch=${2:?usage: cross_package_check.sh BUILD_FOLDER ARCH}
sysroot=$src/build/sysroot-$arch
fail() {
  echo "cross package check ($arch): $*" >&2
  exit 1
}
qemu=$(sed -n 's/^set(PELMORIN_QEMU \(.*\))$/\1/p' "$src/cmake/toolchains/$arch.cmake")
[ -n "$qemu" ] || fail "no cmake/toolchains/$arch.cmake"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$tmp/package" >"$tmp/cpack.out" 2>&1 ||
  { cat "$tmp/cpack.out" >&2; fail "cpack failed"; }
set -- "$tmp"/package/pelmorin-chart_*.deb
[ $# -eq 1 ] && [ -f "$1" ] || fail "cpack made no single pelmorin-chart .deb"
deb=$1
version=$(dpkg-deb -f "$deb" Version)
[ "$(basename "$deb")" = "pelmorin-chart_${version}_$arch.deb" ] ||
  fail "$(basename "$deb") is not pelmorin-chart_${version}_$arch.deb"
[ "$(dpkg-deb -f "$deb" Architecture)" = "$arch" ] ||
  fail "labelled $(dpkg-deb -f "$deb" Architecture), not $arch"
depends=$(dpkg-deb -f "$deb" Depends)
for library in libc6 libsdl2-2.0-0 libpng16-16 libx11-6 libstdc++6; do
  echo "$depends" | grep -q "$library" || fail "Depends does not name $library: $depends"
done
# The recording writes its GIF itself: giflib is for the tests alone.
if echo "$depends" | grep -q libgif; then fail "Depends names giflib, which the chart does not use: $depends"; fi
echo "   $(basename "$deb"): Depends: $depends"

dpkg-deb -x "$deb" "$tmp/deb"
chart=$tmp/deb/usr/bin/pelmorin-chart
"$qemu" -L "$sysroot" "$chart" --display=headless --at="06-21-2026 09:30:00" --frozen \
  --frames=300 --snapshot="$tmp/chart.png" || fail "the packed chart does not run under $qemu"
cmp -s "$tmp/chart.png" "$src/docs/chart.png" || fail "the packed chart draws another picture"

! readelf -S "$chart" | grep -Eq '\.(symtab|comment)' ||
  fail "the packed binary is not stripped of its symbols and .comment"
"$src/tests/lintian_check.sh" "$deb" || fail "lintian refuses the package"
echo "cross package ok: $(basename "$deb")"
