# The warnings every target of ours is built with. They are errors in CI and
# the developer presets (PELMORIN_WERROR), not by default, so that a packager
# on a newer compiler with new warnings still gets a build.
option(PELMORIN_WERROR "Treat compiler warnings as errors" OFF)

add_library(pelmorin_warnings INTERFACE)
target_compile_options(pelmorin_warnings INTERFACE
  -Wall -Wextra -Wshadow -Wnon-virtual-dtor -Woverloaded-virtual
  $<$<BOOL:${PELMORIN_WERROR}>:-Werror>)

# `cmake --build BUILD --target format` lays out every source file with
# clang-format (.clang-format at the top).
find_program(PELMORIN_CLANG_FORMAT clang-format)
if(PELMORIN_CLANG_FORMAT)
  set(pelmorin_formatted_globs)
  foreach(folder platform time sky app options process present output program tests bench)
    list(APPEND pelmorin_formatted_globs ${CMAKE_SOURCE_DIR}/${folder}/*.cpp
      ${CMAKE_SOURCE_DIR}/${folder}/*.h)
  endforeach()
  file(GLOB_RECURSE PELMORIN_FORMATTED CONFIGURE_DEPENDS ${pelmorin_formatted_globs})
  add_custom_target(format COMMAND ${PELMORIN_CLANG_FORMAT} -i ${PELMORIN_FORMATTED}
    COMMENT "clang-format on every source file" VERBATIM)
endif()
