# Debian armhf: a 32-bit Raspberry Pi (2 and later).
set(PELMORIN_DEBIAN_ARCH armhf)
set(PELMORIN_TRIPLET arm-linux-gnueabihf)
set(PELMORIN_QEMU qemu-arm)
set(CMAKE_SYSTEM_PROCESSOR armv7l)
# GCC's note that GCC 7.1 changed how some arguments are passed on ARM: the
# chart and its libraries are built by one compiler.
set(CMAKE_CXX_FLAGS_INIT -Wno-psabi)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
