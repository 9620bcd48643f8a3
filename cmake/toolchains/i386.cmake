# Debian i386: 32-bit x86.
set(PELMORIN_DEBIAN_ARCH i386)
set(PELMORIN_TRIPLET i686-linux-gnu)
set(PELMORIN_QEMU qemu-i386)
set(CMAKE_SYSTEM_PROCESSOR i686)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
