# The Debian packages the chart needs, by what they are needed for; read by
# chart.sh (which installs what a command needs when it is missing) and by
# .ci/run (which installs them all).
# The release build makes the tests too, so GoogleTest is part of building;
# dpkg-buildflags (dpkg-dev) gives it Debian's hardening flags.
build_packages="cmake g++ make pkg-config dpkg-dev libsdl2-dev libx11-dev libxext-dev libpng-dev libgif-dev libcli11-dev libgtest-dev libgmock-dev libdrm-dev"
# xterm, kitty and a bitmap font with the block symbols: the terminal tests
# photograph the chart in them, in tmux and GNU screen too; Firefox, a second
# engine for the page. The console's check boots a QEMU guest on Debian's own
# kernel (unpacked into build/ at test time, never installed) from a busybox
# initramfs. python3 runs tests/link_relay.py, which puts xterm behind a
# slow link.
test_packages="python3 xvfb xauth x11-utils tmux screen imagemagick xdotool openbox chromium xterm kitty xfonts-base firefox-esr qemu-system-x86 qemu-system-arm busybox-static"
bench_packages="libbenchmark-dev valgrind time xvfb xauth tmux gifsicle chromium"
package_packages="dpkg-dev file"
# The web page: emscripten (which works offline, from its own prebuilt
# libraries) and node, which runs its tools, the page's server and its tests;
# gzip and brotli make the compressed copies of its files.
web_packages="emscripten nodejs gzip brotli"
# Cross builds for other Debian architectures (./chart.sh package --arch=ARCH
# and CI): the compilers, and qemu's user-mode emulators that run a target's
# programs here. The target's own libraries are unpacked into build/, never
# installed (cmake/toolchains/make-sysroot.sh).
cross_compilers="g++-aarch64-linux-gnu g++-arm-linux-gnueabihf g++-i686-linux-gnu g++-s390x-linux-gnu"
cross_packages="qemu-user"
# CI alone: the package's checks, the fuzzers, the sanitizers' runtime and
# the code's layout.
ci_packages="lintian desktop-file-utils man-db groff-base clang clang-format libclang-rt-14-dev"
