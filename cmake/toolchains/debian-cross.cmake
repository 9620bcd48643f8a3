# What every cross build to a Debian architecture shares; each toolchain file
# beside this one names its architecture, then includes it. The libraries are
# those of build/sysroot-ARCH (made by make-sysroot.sh, or PELMORIN_SYSROOT),
# and the tests run under qemu's user-mode emulator.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_C_COMPILER ${PELMORIN_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${PELMORIN_TRIPLET}-g++)
set(CMAKE_LIBRARY_ARCHITECTURE ${PELMORIN_TRIPLET})

get_filename_component(PELMORIN_TOP "${CMAKE_CURRENT_LIST_DIR}/../.." ABSOLUTE)
set(PELMORIN_SYSROOT "${PELMORIN_TOP}/build/sysroot-${PELMORIN_DEBIAN_ARCH}"
  CACHE PATH "The target's libraries, unpacked from its Debian packages")
if(NOT EXISTS "${PELMORIN_SYSROOT}/usr/include/stdio.h")
  message(FATAL_ERROR "${PELMORIN_SYSROOT} holds no ${PELMORIN_DEBIAN_ARCH} libraries: "
    "make it with cmake/toolchains/make-sysroot.sh ${PELMORIN_DEBIAN_ARCH}")
endif()
set(CMAKE_SYSROOT "${PELMORIN_SYSROOT}")

# Programs from this machine; libraries, headers and packages from the target.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(ENV{PKG_CONFIG_SYSROOT_DIR} "${PELMORIN_SYSROOT}")
set(ENV{PKG_CONFIG_LIBDIR}
  "${PELMORIN_SYSROOT}/usr/lib/${PELMORIN_TRIPLET}/pkgconfig:${PELMORIN_SYSROOT}/usr/share/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")

set(CMAKE_CROSSCOMPILING_EMULATOR ${PELMORIN_QEMU} -L "${PELMORIN_SYSROOT}")
# The web page's tests hold the page against a native chart, and a cross
# build has none.
set(PELMORIN_WEB_TESTS OFF CACHE BOOL "Test the web page against the native chart")
