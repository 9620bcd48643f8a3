# Puts the page together: copies its files beside the compiled core, writes
# the service worker with a cache name made from all of them, compresses each
# text file and the .wasm beside itself (NAME.gz, NAME.br), and prints the
# page's weight compressed.
#   cmake -DSOURCE_DIR=... -DPAGE_DIR=... -DFILES=index.html,page.js,...
#         -DGZIP=/usr/bin/gzip -DBROTLI=/usr/bin/brotli -P web-page.cmake
string(REPLACE "," ";" FILES "${FILES}")
foreach(file IN LISTS FILES)
  configure_file(${SOURCE_DIR}/present/web/${file} ${PAGE_DIR}/${file} COPYONLY)
endforeach()
set(icons 192 512 maskable-512)
foreach(icon IN LISTS icons)
  configure_file(${SOURCE_DIR}/packaging/icons/pelmorin-chart-${icon}.png
    ${PAGE_DIR}/icon-${icon}.png COPYONLY)
endforeach()
file(REMOVE ${PAGE_DIR}/icon-256.png)  # an earlier build's

set(cached index.html page.js chart.css manifest.webmanifest icon-192.png icon-512.png
  icon-maskable-512.png chart-core.js chart-core.wasm)
set(contents "")
foreach(file IN LISTS cached)
  file(SHA256 ${PAGE_DIR}/${file} hash)
  string(APPEND contents "${file} ${hash}\n")
endforeach()
string(SHA256 version "${contents}")
string(SUBSTRING "${version}" 0 16 PAGE_VERSION)
list(TRANSFORM cached PREPEND "'./" OUTPUT_VARIABLE quoted)
list(TRANSFORM quoted APPEND "'")
list(JOIN quoted ", " PAGE_FILES)
configure_file(${SOURCE_DIR}/present/web/service-worker.js ${PAGE_DIR}/service-worker.js @ONLY)

# The copies are made after their file, so never older: a server takes a
# copy only when it is not older than its file. gzip without the name and
# time, so that the same file makes the same copy.
set(compressed index.html page.js chart.css manifest.webmanifest chart-core.js chart-core.wasm
  service-worker.js)
foreach(file IN LISTS compressed)
  execute_process(COMMAND ${GZIP} -9 -n -c ${PAGE_DIR}/${file}
    OUTPUT_FILE ${PAGE_DIR}/${file}.gz RESULT_VARIABLE failed)
  if(NOT failed)
    execute_process(COMMAND ${BROTLI} -q 11 -f -o ${PAGE_DIR}/${file}.br ${PAGE_DIR}/${file}
      RESULT_VARIABLE failed)
  endif()
  if(failed)
    message(FATAL_ERROR "compressing ${file}: ${failed}")
  endif()
endforeach()

function(kilobytes bytes out)
  math(EXPR tenths "(${bytes} + 50) / 100")
  math(EXPR whole "${tenths} / 10")
  math(EXPR tenth "${tenths} % 10")
  set(${out} "${whole}.${tenth}" PARENT_SCOPE)
endfunction()
set(total 0)
set(sent 0)
foreach(file IN LISTS cached ITEMS service-worker.js)
  execute_process(COMMAND ${GZIP} -9 -n -c ${PAGE_DIR}/${file} COMMAND wc -c
    OUTPUT_VARIABLE size OUTPUT_STRIP_TRAILING_WHITESPACE)
  math(EXPR total "${total} + ${size}")
  if(EXISTS ${PAGE_DIR}/${file}.br)
    file(SIZE ${PAGE_DIR}/${file}.br size)
  else()
    file(SIZE ${PAGE_DIR}/${file} size)  # an icon, sent as it is
  endif()
  math(EXPR sent "${sent} + ${size}")
endforeach()
kilobytes(${total} total)
kilobytes(${sent} sent)
message(STATUS "The page weighs ${total} KB compressed (gzip -9, every file), at most 150 KB; "
  "${sent} KB as its brotli copies are sent")
