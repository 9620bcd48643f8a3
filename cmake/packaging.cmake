# Installing the chart on a desktop (cmake --install) and its Debian package
# (cpack from the build folder).
include(GNUInstallDirs)

get_filename_component(PELMORIN_PACKAGING_DIR "${CMAKE_CURRENT_LIST_DIR}/../packaging"
  ABSOLUTE)
set(PELMORIN_ICON_SIZES 16 32 48 64 128 256)

install(TARGETS pelmorin-chart RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PELMORIN_PACKAGING_DIR}/pelmorin-chart.6
  DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES ${PELMORIN_PACKAGING_DIR}/pelmorin-chart.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
foreach(size IN LISTS PELMORIN_ICON_SIZES)
  install(FILES ${PELMORIN_PACKAGING_DIR}/icons/pelmorin-chart-${size}.png
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
    RENAME pelmorin-chart.png)
endforeach()
install(FILES ${PELMORIN_PACKAGING_DIR}/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
# The console's clock at boot, for systemd; left disabled until enabled.
install(FILES ${PELMORIN_PACKAGING_DIR}/pelmorin-chart-console.service
  DESTINATION lib/systemd/system)

# The Debian revision comes from the newest changelog entry, so the two agree.
file(STRINGS ${PELMORIN_PACKAGING_DIR}/changelog.Debian PELMORIN_CHANGELOG_TOP
  LIMIT_COUNT 1)
if(NOT PELMORIN_CHANGELOG_TOP MATCHES "^pelmorin-chart \\(([^-)]+)-([^)]+)\\)")
  message(FATAL_ERROR "packaging/changelog.Debian: the first line is not "
    "'pelmorin-chart (VERSION-REVISION) ...'")
endif()
if(NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
  message(WARNING "packaging/changelog.Debian starts at ${CMAKE_MATCH_1}, the "
    "project is at ${PROJECT_VERSION}: add an entry for the new version")
endif()
set(CPACK_DEBIAN_PACKAGE_RELEASE ${CMAKE_MATCH_2})

set(PELMORIN_PACKAGE_MAINTAINER "The pelmorin chart developers <dev@pelmorin.invalid>"
  CACHE STRING "Maintainer field of the Debian package: Name <address>")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME pelmorin-chart)
set(CPACK_PACKAGE_VENDOR "The pelmorin chart developers")
set(CPACK_PACKAGE_CONTACT "${PELMORIN_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "sky clock for the northern hemisphere")
set(CPACK_PACKAGE_DESCRIPTION
"A strip of the sky turns past a fixed meridian mark, one pixel a frame and
eight frames a degree, on a 640 x 200, 16-colour picture with an 80 x 25 text
grid over it. It shows a degree scale, the star figures, the sun placed by the
date, the ecliptic, the time and the date, and sounds a short tone while the
angle under the mark is a multiple of ten.

It runs full-screen in a window, in a text terminal, or headless to write a
picture of any moment.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The menu finds the icon in the hicolor theme, which a desktop seldom lacks.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS hicolor-icon-theme)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_PRE_BUILD_SCRIPTS ${PELMORIN_PACKAGING_DIR}/compress-for-debian.cmake
  ${PELMORIN_PACKAGING_DIR}/strip-for-debian.cmake)
# Read by those scripts, which run inside cpack and see only CPACK_ variables;
# a cross build's strip is the target's.
set(CPACK_PELMORIN_STRIP ${CMAKE_STRIP})
set(CPACK_PELMORIN_CHANGELOG ${PELMORIN_PACKAGING_DIR}/changelog.Debian)
set(CPACK_PELMORIN_MANDIR ${CMAKE_INSTALL_MANDIR})
set(CPACK_PELMORIN_DOCDIR ${CMAKE_INSTALL_DOCDIR})
# A cross build's package (cmake/toolchains): labelled with the target's
# architecture, its dependencies read by dpkg-shlibdeps from the target's
# libraries and their symbols files in the sysroot, for that architecture.
if(CMAKE_CROSSCOMPILING AND DEFINED PELMORIN_DEBIAN_ARCH)
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${PELMORIN_DEBIAN_ARCH})
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS
    ${PELMORIN_SYSROOT}/lib/${PELMORIN_TRIPLET} ${PELMORIN_SYSROOT}/usr/lib/${PELMORIN_TRIPLET})
  set(CPACK_PELMORIN_HOST_ARCH ${PELMORIN_DEBIAN_ARCH})
  set(CPACK_PROJECT_CONFIG_FILE ${PELMORIN_PACKAGING_DIR}/cross-package.cmake)
endif()
set(CPACK_SOURCE_IGNORE_FILES "/\\\\.git/" "/build/")

include(CPack)
