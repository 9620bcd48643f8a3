# The web page, built by emscripten (configured through emcmake, with
# PELMORIN_CORE_ONLY): the chart's core and the page's logic compiled to
# WebAssembly with the browser glue, and the page's own files beside them, in
# one static folder that any web server can host as it is. Also the proof
# program, built for node, that the native build's tests run against its
# native twin.
set(PELMORIN_WEB_PAGE_DIR "${CMAKE_BINARY_DIR}/page" CACHE PATH
  "The folder the page is put together in")

# Emscripten's JavaScript tools find their modules through NODE_PATH, which
# Debian's node leaves unset; the link step runs them.
set(pelmorin_web_launcher "")
if(NOT DEFINED ENV{NODE_PATH} AND EXISTS /usr/share/nodejs)
  set(pelmorin_web_launcher ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs)
endif()

# Nothing from emscripten's ports (they download): the page is the C++
# standard library, the glue and a few calls into the page's script.
set(pelmorin_web_exports
  _chart_query_room _chart_start _chart_fault_line _chart_ignored_count _chart_ignored_name
  _chart_mute _chart_animate _chart_pixels _chart_changed_first _chart_changed_count
  _chart_next_frame_due _chart_resume _chart_key _chart_time_words _chart_frames_shown
  _chart_frame_work_ms)
list(JOIN pelmorin_web_exports "," pelmorin_web_exports)

add_executable(chart-core present/web/glue/page_glue.cpp present/web/glue/browser_time_zone.cpp)
target_link_libraries(chart-core PRIVATE pelmorin_web pelmorin_warnings)
target_link_options(chart-core PRIVATE
  -sMODULARIZE=1 -sEXPORT_NAME=createChartCore -sENVIRONMENT=web -sFILESYSTEM=0
  -sEXPORTED_FUNCTIONS=${pelmorin_web_exports} -sEXPORTED_RUNTIME_METHODS=ccall,UTF8ToString
  -sINITIAL_MEMORY=4MB -sTOTAL_STACK=256KB)
set_target_properties(chart-core PROPERTIES SUFFIX ".js"
  RUNTIME_OUTPUT_DIRECTORY "${PELMORIN_WEB_PAGE_DIR}"
  CXX_LINKER_LAUNCHER "${pelmorin_web_launcher}")

# The page's own files, and the service worker that keeps them all for
# offline use under a name that changes whenever any of them does.
set(pelmorin_web_files index.html page.js chart.css manifest.webmanifest)
set(pelmorin_web_sources)
foreach(file IN LISTS pelmorin_web_files)
  list(APPEND pelmorin_web_sources ${CMAKE_CURRENT_SOURCE_DIR}/present/web/${file})
endforeach()
list(JOIN pelmorin_web_files "," pelmorin_web_file_words)
# Each text file and the .wasm also compressed beside itself (NAME.gz and
# NAME.br), for servers that send what a browser accepts without compressing
# it on each request: Debian's gzip and brotli.
find_program(PELMORIN_GZIP gzip REQUIRED)
find_program(PELMORIN_BROTLI brotli)
if(NOT PELMORIN_BROTLI)
  message(FATAL_ERROR "brotli is not installed (Debian's package brotli): the page's "
    "compressed copies need it")
endif()
add_custom_target(pelmorin-web-page ALL
  COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${CMAKE_CURRENT_SOURCE_DIR}
          -DPAGE_DIR=${PELMORIN_WEB_PAGE_DIR} -DFILES=${pelmorin_web_file_words}
          -DGZIP=${PELMORIN_GZIP} -DBROTLI=${PELMORIN_BROTLI}
          -P ${CMAKE_CURRENT_SOURCE_DIR}/cmake/web-page.cmake
  DEPENDS chart-core ${pelmorin_web_sources}
          ${CMAKE_CURRENT_SOURCE_DIR}/present/web/service-worker.js
          ${CMAKE_CURRENT_SOURCE_DIR}/packaging/icons/pelmorin-chart-192.png
          ${CMAKE_CURRENT_SOURCE_DIR}/packaging/icons/pelmorin-chart-512.png
          ${CMAKE_CURRENT_SOURCE_DIR}/packaging/icons/pelmorin-chart-maskable-512.png
          ${CMAKE_CURRENT_SOURCE_DIR}/cmake/web-page.cmake
  COMMENT "Putting the page together in ${PELMORIN_WEB_PAGE_DIR}")

# A proof program for node: one file with its WebAssembly inside, so that
# node loads it without fetch, the page's dates from the browser's Date.
function(pelmorin_node_proof name source link)
  add_executable(${name} ${source} present/web/glue/browser_time_zone.cpp)
  target_link_libraries(${name} PRIVATE ${link} pelmorin_warnings)
  target_link_options(${name} PRIVATE
    -sENVIRONMENT=node -sSINGLE_FILE=1 -sEXIT_RUNTIME=1 -sINITIAL_MEMORY=4MB -sTOTAL_STACK=256KB)
  set_target_properties(${name} PROPERTIES SUFFIX ".js"
    CXX_LINKER_LAUNCHER "${pelmorin_web_launcher}")
endfunction()
pelmorin_node_proof(frame-proof tests/web/frame_proof.cpp pelmorin_app)
# The page's dates and times with the browser's Date, held to the C library's.
pelmorin_node_proof(zone-proof tests/web/zone_proof.cpp pelmorin_platform)

install(DIRECTORY ${PELMORIN_WEB_PAGE_DIR}/ DESTINATION share/pelmorin-chart/web)
