#!/usr/bin/env bash
# A cross build for another Debian architecture, tested under qemu's
# user-mode emulator on this machine.
#   tests/cross_check.sh ARCH full   the whole build and its tests (but the
#                                    soak test, a million frames, too slow
#                                    emulated), then its Debian package
#   tests/cross_check.sh ARCH core   the core alone and its tests
# Builds in build/ARCH (full) or build/ARCH-core, with the target's libraries
# in build/sysroot-ARCH (made here when missing).
set -euo pipefail
cd "$(dirname "$0")/.."
arch=${1:?usage: cross_check.sh ARCH full|core}
kind=${2:?usage: cross_check.sh ARCH full|core}
jobs=${PELMORIN_JOBS:-$(nproc)}  # CI has the machine to itself
cmake/toolchains/make-sysroot.sh "$arch"
options=(-DCMAKE_TOOLCHAIN_FILE="cmake/toolchains/$arch.cmake" -DCMAKE_BUILD_TYPE=Release
  -DPELMORIN_WERROR="${PELMORIN_WERROR:-OFF}")  # CI: ON
case "$kind" in
  full) build=build/$arch ;;
  core)
    build=build/$arch-core
    options+=(-DPELMORIN_CORE_ONLY=ON)
    ;;
  *) echo "usage: cross_check.sh ARCH full|core" >&2; exit 2 ;;
esac
started=$SECONDS
cmake -S . -B "$build" "${options[@]}" >/dev/null
cmake --build "$build" -j "$jobs" >/dev/null
built=$SECONDS
# Emulated, the tests run several times slower: each is given more time. The
# proof that double stores what long double does runs whole for the full
# builds (some 16 minutes of CPU time each); the cores, where Real is long
# double itself, leave it out.
skip='^Soak\.'
if [ "$kind" = core ]; then skip="$skip|^real_proof_"; fi
ctest --test-dir "$build" -j "$jobs" -E "$skip" --timeout 900 --output-on-failure
tested=$SECONDS
if [ "$kind" = full ]; then tests/cross_package_check.sh "$build" "$arch"; fi
echo "cross check $arch $kind: built in $((built - started)) s, tested in $((tested - built)) s," \
  "in all $((SECONDS - started)) s"
