# Read by cpack for a cross build's package: dpkg-shlibdeps, which cpack
# runs, takes the architecture it reads the binary for (its objdump and its
# library folders) from DEB_HOST_ARCH.
set(ENV{DEB_HOST_ARCH} "${CPACK_PELMORIN_HOST_ARCH}")
