# libFuzzer targets, one per *_fuzzer.cpp, over their own copy of the library
# built with the same sanitizers: the regular library carries none, and
# coverage from uninstrumented code would leave the fuzzer blind.
option(PELMORIN_FUZZ "Build the libFuzzer targets (needs clang)" OFF)

if(PELMORIN_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(WARNING "PELMORIN_FUZZ needs clang; ${CMAKE_CXX_COMPILER_ID} builds no fuzzers")
    return()
  endif()

  # Recovering from a finding would let undefined behaviour pass unnoticed.
  set(PELMORIN_FUZZ_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=all
    -fno-omit-frame-pointer -g)

  add_library(pelmorin_fuzz STATIC ${PELMORIN_SOURCES})
  target_include_directories(pelmorin_fuzz PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_compile_options(pelmorin_fuzz PRIVATE -Wall -Wextra -Werror)
  target_compile_options(pelmorin_fuzz PUBLIC ${PELMORIN_FUZZ_FLAGS}
    -fsanitize=fuzzer-no-link)
  target_compile_definitions(pelmorin_fuzz PUBLIC PELMORIN_VERSION="${PROJECT_VERSION}")
  target_link_libraries(pelmorin_fuzz PUBLIC PkgConfig::SDL2 PNG::PNG CLI11::CLI11
    Threads::Threads)
  target_link_options(pelmorin_fuzz PUBLIC ${PELMORIN_FUZZ_FLAGS})

  file(GLOB PELMORIN_FUZZER_SOURCES CONFIGURE_DEPENDS
    app/*_fuzzer.cpp platform/*_fuzzer.cpp time/*_fuzzer.cpp sky/*_fuzzer.cpp)
  add_custom_target(pelmorin-fuzzers)
  foreach(source IN LISTS PELMORIN_FUZZER_SOURCES)
    get_filename_component(name ${source} NAME_WE)
    add_executable(${name} ${source})
    target_compile_options(${name} PRIVATE -Wall -Wextra -Werror -fsanitize=fuzzer)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_libraries(${name} PRIVATE pelmorin_fuzz)
    add_dependencies(pelmorin-fuzzers ${name})
  endforeach()
endif()
