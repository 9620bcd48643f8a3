# Debian armhf: a 32-bit Raspberry Pi (2 and later).
set(PELMORIN_DEBIAN_ARCH armhf)
set(PELMORIN_TRIPLET arm-linux-gnueabihf)
set(PELMORIN_QEMU qemu-arm)
set(CMAKE_SYSTEM_PROCESSOR armv7l)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
