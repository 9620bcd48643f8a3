# The type of the chart's expressions, Real (platform/numbers.h). double on
# the processors where the proof (cmake/real-proof.cmake) has shown it to
# store the very floats of the 64-bit-mantissa reference; long double, the
# reference itself, on any other. PELMORIN_REAL=double or "long double"
# overrides the choice; the proof tests then show whether it holds.
set(PELMORIN_REAL auto CACHE STRING "The chart's expression type: auto, double or long double")
set_property(CACHE PELMORIN_REAL PROPERTY STRINGS auto double "long double")

if(PELMORIN_REAL STREQUAL "auto")
  if(EMSCRIPTEN OR CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64|aarch64|arm64|armv7.*|armhf|arm)$")
    set(pelmorin_real double)
    set(pelmorin_real_reason "the proof holds on ${CMAKE_SYSTEM_PROCESSOR}")
  else()
    set(pelmorin_real "long double")
    set(pelmorin_real_reason "no proof has been run on ${CMAKE_SYSTEM_PROCESSOR}")
  endif()
elseif(PELMORIN_REAL STREQUAL "double" OR PELMORIN_REAL STREQUAL "long double")
  set(pelmorin_real "${PELMORIN_REAL}")
  set(pelmorin_real_reason "PELMORIN_REAL")
else()
  message(FATAL_ERROR "PELMORIN_REAL is auto, double or \"long double\", not \"${PELMORIN_REAL}\"")
endif()
message(STATUS "The chart's expressions are evaluated in ${pelmorin_real} (${pelmorin_real_reason})")

# Applies the choice to a library built from the core's sources.
function(pelmorin_use_real target type)
  if(type STREQUAL "long double")
    target_compile_definitions(${target} PUBLIC PELMORIN_REAL_LONG_DOUBLE)
  endif()
endfunction()
