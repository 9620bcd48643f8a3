# The warnings every target of ours is built with. They are errors in CI and
# the developer presets (PELMORIN_WERROR), not by default, so that a packager
# on a newer compiler with new warnings still gets a build.
option(PELMORIN_WERROR "Treat compiler warnings as errors" OFF)

add_library(pelmorin_warnings INTERFACE)
target_compile_options(pelmorin_warnings INTERFACE
  -Wall -Wextra -Wshadow -Wnon-virtual-dtor -Woverloaded-virtual
  $<$<BOOL:${PELMORIN_WERROR}>:-Werror>)
