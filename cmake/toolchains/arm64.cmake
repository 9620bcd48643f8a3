# Debian arm64: a 64-bit Raspberry Pi.
set(PELMORIN_DEBIAN_ARCH arm64)
set(PELMORIN_TRIPLET aarch64-linux-gnu)
set(PELMORIN_QEMU qemu-aarch64)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
