# A release build, and so every package, carries Debian's hardening flags as
# dpkg-buildflags gives them for the target's architecture (all of them, bind
# now too), and is position independent. Its own -g and -O2 are left out (the
# build type chooses those), and its -Werror=format-security becomes a
# warning: a user's build never fails on one unless PELMORIN_WERROR asks.
# Without dpkg-buildflags (not Debian), the same flags as Debian 12's.
option(PELMORIN_HARDENING "Debian's hardening flags in a Release build" ON)

function(pelmorin_hardening_flags)
  set(compile -D_FORTIFY_SOURCE=2 -fstack-protector-strong -Wformat -Wformat-security)
  set(link -Wl,-z,relro -Wl,-z,now)
  find_program(PELMORIN_DPKG_BUILDFLAGS dpkg-buildflags)
  if(PELMORIN_DPKG_BUILDFLAGS)
    set(host)
    if(DEFINED PELMORIN_DEBIAN_ARCH)
      set(host DEB_HOST_ARCH=${PELMORIN_DEBIAN_ARCH})
    endif()
    set(got)
    foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
      execute_process(
        COMMAND ${CMAKE_COMMAND} -E env ${host} DEB_BUILD_MAINT_OPTIONS=hardening=+all
                ${PELMORIN_DPKG_BUILDFLAGS} --get ${kind}
        OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE status)
      if(NOT status EQUAL 0)
        message(WARNING "dpkg-buildflags --get ${kind} failed; Debian 12's flags instead")
        set(got)
        break()
      endif()
      separate_arguments(flags UNIX_COMMAND "${flags}")
      list(APPEND got ${kind} ${flags})
    endforeach()
    if(got)
      set(compile)
      set(link)
      set(kind)
      foreach(flag IN LISTS got)
        if(flag MATCHES "^(CPPFLAGS|CXXFLAGS|LDFLAGS)$")
          set(kind ${flag})
        elseif(flag MATCHES "^-(g|O)" OR flag MATCHES "prefix-map=")
          # the build type's, and paths of this machine
        elseif(kind STREQUAL "LDFLAGS")
          list(APPEND link ${flag})
        else()
          string(REGEX REPLACE "^-Werror=" "-W" flag "${flag}")
          list(APPEND compile ${flag})
        endif()
      endforeach()
    endif()
  endif()
  list(REMOVE_DUPLICATES compile)
  set(PELMORIN_HARDENING_COMPILE ${compile} PARENT_SCOPE)
  set(PELMORIN_HARDENING_LINK ${link} PARENT_SCOPE)
endfunction()

if(PELMORIN_HARDENING AND CMAKE_BUILD_TYPE STREQUAL "Release" AND NOT EMSCRIPTEN)
  pelmorin_hardening_flags()
  # PIE as Debian's compilers make it by default, named for any other. Not
  # through POSITION_INDEPENDENT_CODE, whose -fPIC for the libraries would
  # keep their functions from being inlined within them (a frame 30 % more
  # instructions), though they only ever go into a program.
  include(CheckPIESupported)
  check_pie_supported(LANGUAGES CXX)
  if(CMAKE_CXX_LINK_PIE_SUPPORTED)
    list(APPEND PELMORIN_HARDENING_COMPILE -fPIE)
    list(APPEND PELMORIN_HARDENING_LINK -pie)
  endif()
  add_compile_options(${PELMORIN_HARDENING_COMPILE})
  add_link_options(${PELMORIN_HARDENING_LINK})
  message(STATUS "Hardening: ${PELMORIN_HARDENING_COMPILE} ${PELMORIN_HARDENING_LINK}")
endif()
