# The chart is built in layers, one folder each, each one static library that
# links only the layers below it, so that a call across the wrong way fails to
# link; a folder of headers alone is an interface library.
#
#   pelmorin_layer(NAME FOLDER folder [LINKS target...] [TEST_LINKS target...]
#                  [ALSO_INCLUDES header...] [STANDARD_ONLY] [PROGRAM name]
#                  [TEST_COST cost])
#
# The folder's sources make the library, its *_test.cpp files one test program
# (NAME_tests) and each *_fuzzer.cpp a fuzzer of its own (with PELMORIN_FUZZ);
# with PROGRAM, its main.cpp is that executable rather than part of the
# library. STANDARD_ONLY: the folder's own code includes nothing beyond the
# C++ standard library. TEST_COST: the CTest COST of each of its tests, so
# that a clean build, which has no timings of its own yet, starts the layers
# whose tests take seconds first.
#
# The order is written here once: every layer is recorded with the folders its
# links reach, in BUILD/layers.txt, which tests/include_layers.sh reads.
set_property(GLOBAL PROPERTY PELMORIN_LAYERS "")

function(pelmorin_layer name)
  cmake_parse_arguments(PARSE_ARGV 1 LAYER "STANDARD_ONLY" "FOLDER;PROGRAM;TEST_COST"
    "LINKS;TEST_LINKS;ALSO_INCLUDES")
  set(folder ${LAYER_FOLDER})
  file(GLOB files CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.cpp)
  set(sources ${files})
  list(FILTER sources EXCLUDE REGEX "(_test|_fuzzer)\\.cpp$")
  set(tests ${files})
  list(FILTER tests INCLUDE REGEX "_test\\.cpp$")
  set(fuzzers ${files})
  list(FILTER fuzzers INCLUDE REGEX "_fuzzer\\.cpp$")
  set(program_main)
  if(LAYER_PROGRAM)
    set(program_main ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/main.cpp)
    list(REMOVE_ITEM sources ${program_main})
  endif()

  if(sources)
    add_library(${name} STATIC ${sources})
    target_link_libraries(${name} PUBLIC ${LAYER_LINKS} PRIVATE pelmorin_warnings)
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  else()
    # Headers only: nothing to compile, only what its users link and include.
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE ${LAYER_LINKS})
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
  endif()
  if(LAYER_PROGRAM)
    add_executable(${LAYER_PROGRAM} ${program_main})
    target_link_libraries(${LAYER_PROGRAM} PRIVATE ${name} pelmorin_warnings)
  endif()

  # The folders this layer may include from: its own and all its links reach.
  set(reach ${folder} ${LAYER_ALSO_INCLUDES})
  foreach(link IN LISTS LAYER_LINKS)
    get_property(below GLOBAL PROPERTY PELMORIN_REACH_${link})
    list(APPEND reach ${below})
  endforeach()
  list(REMOVE_DUPLICATES reach)
  set_property(GLOBAL PROPERTY PELMORIN_REACH_${name} ${reach})
  set(kind layer)
  if(LAYER_STANDARD_ONLY)
    set(kind standard-only)
  endif()
  # A test may link a layer defined later (a sky test starting the whole
  # chart), so its reach is read when the lines are written.
  set_property(GLOBAL APPEND PROPERTY PELMORIN_LAYERS ${name})
  set_property(GLOBAL PROPERTY PELMORIN_LAYER_KIND_${name} ${kind})
  set_property(GLOBAL PROPERTY PELMORIN_LAYER_FOLDER_${name} ${folder})
  set_property(GLOBAL PROPERTY PELMORIN_LAYER_TEST_LINKS_${name} ${LAYER_TEST_LINKS})

  if(PELMORIN_TESTS AND tests)
    add_executable(${name}_tests ${tests})
    target_link_libraries(${name}_tests PRIVATE ${name} ${LAYER_TEST_LINKS} pelmorin_warnings
      GTest::gtest GTest::gmock GTest::gtest_main)
    if(NOT LAYER_TEST_COST)
      set(LAYER_TEST_COST 0)
    endif()
    gtest_discover_tests(${name}_tests DISCOVERY_TIMEOUT 60 PROPERTIES COST ${LAYER_TEST_COST})
  endif()

  if(PELMORIN_FUZZ)
    foreach(source IN LISTS fuzzers)
      get_filename_component(fuzzer ${source} NAME_WE)
      add_executable(${fuzzer} ${source})
      target_compile_options(${fuzzer} PRIVATE -fsanitize=fuzzer)
      target_link_options(${fuzzer} PRIVATE -fsanitize=fuzzer)
      target_link_libraries(${fuzzer} PRIVATE ${name} ${LAYER_TEST_LINKS} pelmorin_warnings)
      add_dependencies(pelmorin-fuzzers ${fuzzer})
      set_property(GLOBAL APPEND PROPERTY PELMORIN_FUZZERS ${fuzzer})
    endforeach()
  endif()
endfunction()

# BUILD/layers.txt, one line a layer: its kind, its folder, the folders its
# code may include from and those its tests may.
function(pelmorin_write_layers)
  get_property(layers GLOBAL PROPERTY PELMORIN_LAYERS)
  set(text "")
  foreach(name IN LISTS layers)
    get_property(kind GLOBAL PROPERTY PELMORIN_LAYER_KIND_${name})
    get_property(folder GLOBAL PROPERTY PELMORIN_LAYER_FOLDER_${name})
    get_property(reach GLOBAL PROPERTY PELMORIN_REACH_${name})
    get_property(test_links GLOBAL PROPERTY PELMORIN_LAYER_TEST_LINKS_${name})
    set(test_reach ${reach})
    foreach(link IN LISTS test_links)
      get_property(below GLOBAL PROPERTY PELMORIN_REACH_${link})
      list(APPEND test_reach ${below})
    endforeach()
    list(REMOVE_DUPLICATES test_reach)
    list(JOIN reach " " reach_words)
    list(JOIN test_reach " " test_reach_words)
    string(APPEND text "${kind} ${folder} : ${reach_words} : ${test_reach_words}\n")
  endforeach()
  file(WRITE ${CMAKE_BINARY_DIR}/layers.txt "${text}")
endfunction()
