# libFuzzer targets (one per *_fuzzer.cpp, made by pelmorin_layer). With
# PELMORIN_FUZZ every layer is built with the same sanitizers and coverage:
# coverage from uninstrumented code would leave the fuzzer blind, and
# recovering from a finding would let undefined behaviour pass unnoticed.
option(PELMORIN_FUZZ "Build the libFuzzer targets (needs clang)" OFF)

if(PELMORIN_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "PELMORIN_FUZZ needs clang, not ${CMAKE_CXX_COMPILER_ID}")
  endif()
  set(PELMORIN_FUZZ_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=all
    -fno-omit-frame-pointer -g)
  add_compile_options(${PELMORIN_FUZZ_FLAGS} -fsanitize=fuzzer-no-link)
  add_link_options(${PELMORIN_FUZZ_FLAGS})
  add_custom_target(pelmorin-fuzzers)
endif()

# The fuzzers' names, for tests/run_fuzzers.sh.
function(pelmorin_list_fuzzers)
  if(PELMORIN_FUZZ)
    get_property(fuzzers GLOBAL PROPERTY PELMORIN_FUZZERS)
    list(JOIN fuzzers "\n" lines)
    file(WRITE ${CMAKE_BINARY_DIR}/fuzzers.txt "${lines}\n")
  endif()
endfunction()
