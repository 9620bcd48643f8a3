# The web page's tests, in the native build: the page is built first (through
# emcmake, tests/web/build_page.sh, in this build's own folder); then its WebAssembly core
# is held to the native one frame by frame under node, and the page itself,
# in headless Chromium, to the native program's pictures and fault lines.
# Without emscripten, node or chromium they are skipped (status 77).
set(pelmorin_web_page ${CMAKE_BINARY_DIR}/web)
set(pelmorin_web_build ${CMAKE_BINARY_DIR}/web-build)

add_test(NAME web_page_build
  COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/tests/web/build_page.sh ${CMAKE_CURRENT_SOURCE_DIR}
          ${pelmorin_web_build} ${pelmorin_web_page} ${PELMORIN_WERROR})
set_tests_properties(web_page_build PROPERTIES FIXTURES_SETUP web_page TIMEOUT 900 COST 100)

add_test(NAME web_page_weight
  COMMAND sh -c "command -v node >/dev/null || exit 77; exec node \"$0\" \"$1\""
          ${CMAKE_CURRENT_SOURCE_DIR}/tests/web/page_weight.js ${pelmorin_web_page})

# The WebAssembly core against the native one, in the parts of the proof of
# Real's type (cmake/real-proof.cmake).
foreach(proof IN LISTS pelmorin_proof_parts)
  string(REPLACE ":" ";" proof "${proof}")
  list(POP_FRONT proof name)
  add_test(NAME web_${name}
    COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/tests/web/run_proof.sh ${pelmorin_proof_digests}
            $<TARGET_FILE:frame_proof> ${pelmorin_web_build}/frame-proof.js ${proof})
  set_tests_properties(web_${name} PROPERTIES PROCESSORS 2 TIMEOUT 600)
endforeach()

# The page's dates and times in zones with summer time, north and south, in
# years the C library's 32-bit time_t of WebAssembly cannot reach.
add_executable(zone_proof tests/web/zone_proof.cpp)
target_link_libraries(zone_proof PRIVATE pelmorin_platform pelmorin_warnings)
foreach(zone Europe/Berlin America/New_York Australia/Sydney)
  string(REPLACE "/" "_" name "web_zone_${zone}")
  add_test(NAME ${name}
    COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/tests/web/run_proof.sh - $<TARGET_FILE:zone_proof>
            ${pelmorin_web_build}/zone-proof.js 1 1601 1969 2037 2038 2039 2100 9999)
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "TZ=${zone}" TIMEOUT 300)
endforeach()

foreach(file page_pixels page_input page_access page_offline page_server page_tablet page_update
    page_firefox)
  add_test(NAME web_${file}
    COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/tests/web/run_page_test.sh
            ${CMAKE_CURRENT_SOURCE_DIR}/tests/web/${file}_test.js)
  set_tests_properties(web_${file} PROPERTIES PROCESSORS 2 TIMEOUT 300 COST 50
    ENVIRONMENT "PELMORIN_CHART_BINARY=$<TARGET_FILE:pelmorin-chart>;PELMORIN_WEB_PAGE=${pelmorin_web_page}")
endforeach()

get_property(pelmorin_web_tests DIRECTORY PROPERTY TESTS)
list(FILTER pelmorin_web_tests INCLUDE REGEX "^web_")
list(REMOVE_ITEM pelmorin_web_tests web_page_build)
set_tests_properties(${pelmorin_web_tests} PROPERTIES FIXTURES_REQUIRED web_page
  SKIP_RETURN_CODE 77)
set_tests_properties(web_page_build PROPERTIES SKIP_RETURN_CODE 77)
