#!/bin/sh
# Builds, runs and tests the chart on Debian, installing the Debian packages
# it needs when they are missing; ./chart.sh --help lists its commands.
set -eu
cd "$(dirname "$0")"

. ./debian-packages.sh

install_missing() {
  missing=""
  for package in "$@"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
      missing="$missing $package"
  done
  [ -z "$missing" ] && return 0
  echo "Installing Debian packages:$missing"
  if [ "$(id -u)" -eq 0 ]; then sudo=""; else sudo="sudo"; fi
  $sudo apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y $missing
}

# Warnings are shown, never errors, unless PELMORIN_WERROR=ON (CI's and a
# developer's choice).
# build [TARGET]: the whole release build with its tests, or one target.
build() {
  cmake --preset release -DPELMORIN_WERROR="${PELMORIN_WERROR:-OFF}" >/dev/null
  cmake --build --preset release -j "${PELMORIN_JOBS:-$(nproc)}" ${1:+--target "$1"}
}

build_web() {
  emcmake cmake --preset web >/dev/null
  cmake --build --preset web -j "$(nproc)"
}

usage() {
  cat <<'EOF_USAGE'
usage: ./chart.sh COMMAND
  run [OPTION...]         build in release mode and run the chart with these
                          options (./chart.sh run --help lists them)
  test                    build and run every test
  bench                   build and run the benchmarks
  package [--arch=ARCH]   build the Debian package in build/release, or
                          cross-build one for arm64, armhf, i386 or s390x in
                          build/ARCH
  web [--port=N]          build the web page into build/web and serve it on
                          http://127.0.0.1:8000/ (or port N)
  help, --help, -h        show this and end
Missing Debian packages are installed first (with sudo when not root).
EOF_USAGE
}

command=${1:-run}
[ $# -gt 0 ] && shift
case "$command" in
  run)
    install_missing $build_packages
    build pelmorin-chart
    exec ./build/release/pelmorin-chart "$@"
    ;;
  test)
    install_missing $build_packages $test_packages $web_packages
    build
    exec ctest --preset release
    ;;
  bench)
    install_missing $build_packages $bench_packages $web_packages
    cmake --preset release -DPELMORIN_WERROR="${PELMORIN_WERROR:-OFF}" -DPELMORIN_BENCH=ON >/dev/null
    cmake --build --preset release -j "$(nproc)"
    build_web
    exec ./bench/run-benchmarks ./build/release
    ;;
  package)
    arch=$(dpkg --print-architecture)
    case "${1:-}" in
      --arch=*) arch=${1#--arch=} ;;
      "") ;;
      *) echo "usage: ./chart.sh package [--arch=ARCH]" >&2; exit 2 ;;
    esac
    if [ "$arch" = "$(dpkg --print-architecture)" ]; then
      install_missing $build_packages $package_packages
      build
      cd build/release && exec cpack
    fi
    toolchain=cmake/toolchains/$arch.cmake
    if [ ! -f "$toolchain" ]; then
      echo "no cross build for '$arch'; there are: $(cd cmake/toolchains && ls ./*.cmake | grep -v debian-cross | sed 's|^./||; s|\.cmake$||' | tr '\n' ' ')" >&2
      exit 2
    fi
    triplet=$(sed -n 's/^set(PELMORIN_TRIPLET \(.*\))$/\1/p' "$toolchain")
    install_missing cmake make pkg-config $package_packages "g++-$triplet" $cross_packages
    cmake/toolchains/make-sysroot.sh "$arch"
    cmake -S . -B "build/$arch" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
      -DPELMORIN_WERROR="${PELMORIN_WERROR:-OFF}" >/dev/null
    cmake --build "build/$arch" -j "$(nproc)"
    cd "build/$arch" && exec cpack
    ;;
  web)
    install_missing $build_packages $web_packages
    build_web
    exec node present/web/serve.js build/web "$@"
    ;;
  help | --help | -h)
    usage
    ;;
  *)
    usage >&2
    exit 2
    ;;
esac
