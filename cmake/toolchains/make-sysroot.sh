#!/usr/bin/env bash
# Makes the folder of another Debian architecture's libraries that the cross
# builds compile, link and run against, from Debian's own packages, without
# touching this machine's dpkg: apt resolves and downloads with a state of its
# own (no foreign architecture added, nothing installed), and each package is
# unpacked with dpkg-deb -x.
#   cmake/toolchains/make-sysroot.sh ARCH [FOLDER]
# ARCH is a Debian architecture (arm64, armhf, i386, s390x); FOLDER defaults
# to build/sysroot-ARCH. A folder made before is kept as it is.
set -euo pipefail
cd "$(dirname "$0")/../.."
arch=${1:?usage: make-sysroot.sh ARCH [FOLDER]}
sysroot=$(realpath -m "${2:-build/sysroot-$arch}")

# What the full build links and its tests need, and the C and C++ libraries
# the cross compiler's own copies would otherwise stand in for.
packages="libc6-dev libstdc++-12-dev libsdl2-dev libx11-dev libxext-dev libpng-dev libgif-dev
  libcli11-dev libgtest-dev libgmock-dev libdrm-dev"
# A sysroot made from another list is made again.
[ -e "$sysroot/.complete" ] && [ "$(cat "$sysroot/.complete")" = "$packages" ] && exit 0

state=$sysroot.apt
rm -rf "$sysroot" "$state"
mkdir -p "$state/lists/partial" "$state/archives/partial" "$state/etc/preferences.d"
: >"$state/status"
options=(
  -o "APT::Architecture=$arch" -o "APT::Architectures::=$arch"
  -o "Dir::State=$state" -o "Dir::State::status=$state/status"
  -o "Dir::Cache=$state" -o "Dir::Cache::archives=$state/archives"
  -o "Dir::Etc::preferencesparts=$state/etc/preferences.d"
  -o "Debug::NoLocking=1" -o "APT::Install-Recommends=0"
  -o "APT::Sandbox::User=root"
)
apt-get "${options[@]}" -qq update
# shellcheck disable=SC2086 # the list is words
apt-get "${options[@]}" -qq -y --download-only install $packages

# The packages' symbols and shlibs files, gathered where dpkg-shlibdeps looks
# for those of libraries that no installed package holds: it reads the
# Debian package's dependencies on the target's libraries from them.
mkdir -p "$sysroot/DEBIAN"
: >"$sysroot/DEBIAN/symbols"
: >"$sysroot/DEBIAN/shlibs"
for deb in "$state"/archives/*.deb; do
  dpkg-deb -x "$deb" "$sysroot"
  rm -rf "$state/control"
  dpkg-deb -e "$deb" "$state/control"
  for kind in symbols shlibs; do
    [ ! -f "$state/control/$kind" ] || cat "$state/control/$kind" >>"$sysroot/DEBIAN/$kind"
  done
done
# Links the packages make absolute point at this machine's files; inside the
# folder they must point at its own.
find "$sysroot" -type l -lname '/*' | while read -r link; do
  ln -sfn "$sysroot$(readlink "$link")" "$link"
done
rm -rf "$state"
printf "%s" "$packages" >"$sysroot/.complete"
echo "made $sysroot"
