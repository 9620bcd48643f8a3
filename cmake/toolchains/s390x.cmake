# Debian s390x: IBM Z, the big-endian target.
set(PELMORIN_DEBIAN_ARCH s390x)
set(PELMORIN_TRIPLET s390x-linux-gnu)
set(PELMORIN_QEMU qemu-s390x)
set(CMAKE_SYSTEM_PROCESSOR s390x)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
