# The web page's tests, in the native build: the page is built first (through
# emcmake, tests/web/build_page.sh, in this build's own folder); then its WebAssembly core
# is held to the native one frame by frame under node, and the page itself,
# in headless Chromium, to the native program's pictures and fault lines.
# Without emscripten, node or chromium they are skipped (status 77).
set(pelmorin_web_page ${CMAKE_BINARY_DIR}/web)
set(pelmorin_web_build ${CMAKE_BINARY_DIR}/web-build)

add_executable(frame_proof tests/web/frame_proof.cpp)
target_link_libraries(frame_proof PRIVATE pelmorin_app pelmorin_warnings)

add_test(NAME web_page_build
  COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/tests/web/build_page.sh ${CMAKE_CURRENT_SOURCE_DIR}
          ${pelmorin_web_build} ${pelmorin_web_page} ${PELMORIN_WERROR})
set_tests_properties(web_page_build PROPERTIES FIXTURES_SETUP web_page TIMEOUT 900)

add_test(NAME web_page_weight
  COMMAND sh -c "command -v node >/dev/null || exit 77; exec node \"$0\" \"$1\""
          ${CMAKE_CURRENT_SOURCE_DIR}/tests/web/page_weight.js ${pelmorin_web_page})

# Every edgeAngle start from 1 to 360 for a full turn, every clock reading of
# the day and every date of years 1 to 9999, in parts that run side by side.
set(pelmorin_proofs)
foreach(part RANGE 5)
  math(EXPR first "${part} * 60 + 1")
  math(EXPR last "${part} * 60 + 60")
  list(APPEND pelmorin_proofs "web_frames_${first}_to_${last}:frames:${first}:${last}")
endforeach()
foreach(part RANGE 3)
  math(EXPR first "${part} * 6")
  math(EXPR last "${part} * 6 + 5")
  list(APPEND pelmorin_proofs "web_clock_hours_${first}_to_${last}:clock:${first}:${last}")
endforeach()
list(APPEND pelmorin_proofs "web_dates_years_1_to_9999:dates:1:9999")
foreach(proof IN LISTS pelmorin_proofs)
  string(REPLACE ":" ";" proof "${proof}")
  list(POP_FRONT proof name)
  add_test(NAME ${name}
    COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/tests/web/run_proof.sh $<TARGET_FILE:frame_proof>
            ${pelmorin_web_build}/frame-proof.js ${proof})
  set_tests_properties(${name} PROPERTIES PROCESSORS 2 TIMEOUT 600)
endforeach()

# The page's dates and times in zones with summer time, north and south, in
# years the C library's 32-bit time_t of WebAssembly cannot reach.
add_executable(zone_proof tests/web/zone_proof.cpp)
target_link_libraries(zone_proof PRIVATE pelmorin_platform pelmorin_warnings)
foreach(zone Europe/Berlin America/New_York Australia/Sydney)
  string(REPLACE "/" "_" name "web_zone_${zone}")
  add_test(NAME ${name}
    COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/tests/web/run_proof.sh $<TARGET_FILE:zone_proof>
            ${pelmorin_web_build}/zone-proof.js 1 1601 1969 2037 2038 2039 2100 9999)
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "TZ=${zone}" TIMEOUT 300)
endforeach()

foreach(file page_pixels page_input page_offline page_server page_tablet page_update page_firefox)
  add_test(NAME web_${file}
    COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/tests/web/run_page_test.sh
            ${CMAKE_CURRENT_SOURCE_DIR}/tests/web/${file}_test.js)
  set_tests_properties(web_${file} PROPERTIES PROCESSORS 2 TIMEOUT 300
    ENVIRONMENT "PELMORIN_CHART_BINARY=$<TARGET_FILE:pelmorin-chart>;PELMORIN_WEB_PAGE=${pelmorin_web_page}")
endforeach()

get_property(pelmorin_web_tests DIRECTORY PROPERTY TESTS)
list(FILTER pelmorin_web_tests INCLUDE REGEX "^web_")
list(REMOVE_ITEM pelmorin_web_tests web_page_build)
set_tests_properties(${pelmorin_web_tests} PROPERTIES FIXTURES_REQUIRED web_page
  SKIP_RETURN_CODE 77)
set_tests_properties(web_page_build PROPERTIES SKIP_RETURN_CODE 77)
