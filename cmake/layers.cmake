# The chart is built in layers, each one static library that links only the
# layers below it, so that a call across the wrong way fails to link.
#
#   pelmorin_layer(NAME GLOBS pattern... [EXCLUDE regex] [LINKS target...]
#                  [TEST_LINKS target...])
#
# The patterns name a layer's folder once: its sources make the library, its
# *_test.cpp files one test program (NAME_tests) and each *_fuzzer.cpp a
# fuzzer of its own (with PELMORIN_FUZZ).
function(pelmorin_layer name)
  cmake_parse_arguments(PARSE_ARGV 1 LAYER "" "EXCLUDE" "GLOBS;LINKS;TEST_LINKS")
  set(globs)
  foreach(pattern IN LISTS LAYER_GLOBS)
    list(APPEND globs ${CMAKE_CURRENT_SOURCE_DIR}/${pattern})
  endforeach()
  file(GLOB files CONFIGURE_DEPENDS ${globs})
  if(LAYER_EXCLUDE)
    list(FILTER files EXCLUDE REGEX "${LAYER_EXCLUDE}")
  endif()
  set(sources ${files})
  list(FILTER sources EXCLUDE REGEX "(_test|_fuzzer)\\.cpp$")
  set(tests ${files})
  list(FILTER tests INCLUDE REGEX "_test\\.cpp$")
  set(fuzzers ${files})
  list(FILTER fuzzers INCLUDE REGEX "_fuzzer\\.cpp$")

  add_library(${name} STATIC ${sources})
  target_link_libraries(${name} PUBLIC ${LAYER_LINKS} PRIVATE pelmorin_warnings)

  if(PELMORIN_TESTS AND tests)
    add_executable(${name}_tests ${tests})
    target_link_libraries(${name}_tests PRIVATE ${name} ${LAYER_TEST_LINKS} pelmorin_warnings
      GTest::gtest GTest::gmock GTest::gtest_main)
    gtest_discover_tests(${name}_tests DISCOVERY_TIMEOUT 60)
  endif()

  if(PELMORIN_FUZZ)
    foreach(source IN LISTS fuzzers)
      get_filename_component(fuzzer ${source} NAME_WE)
      add_executable(${fuzzer} ${source})
      target_compile_options(${fuzzer} PRIVATE -fsanitize=fuzzer)
      target_link_options(${fuzzer} PRIVATE -fsanitize=fuzzer)
      target_link_libraries(${fuzzer} PRIVATE ${name} pelmorin_warnings)
      add_dependencies(pelmorin-fuzzers ${fuzzer})
      set_property(GLOBAL APPEND PROPERTY PELMORIN_FUZZERS ${fuzzer})
    endforeach()
  endif()
endfunction()
