# Puts the page together: copies its files beside the compiled core, writes
# the service worker with a cache name made from all of them, and prints the
# page's weight compressed.
#   cmake -DSOURCE_DIR=... -DPAGE_DIR=... -DFILES=index.html,page.js,... -P web-page.cmake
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

set(total 0)
foreach(file IN LISTS cached ITEMS service-worker.js)
  execute_process(COMMAND gzip -9 -c ${PAGE_DIR}/${file} COMMAND wc -c
    OUTPUT_VARIABLE size OUTPUT_STRIP_TRAILING_WHITESPACE)
  math(EXPR total "${total} + ${size}")
endforeach()
math(EXPR tenths "(${total} + 50) / 100")
math(EXPR whole "${tenths} / 10")
math(EXPR tenth "${tenths} % 10")
message(STATUS "The page weighs ${whole}.${tenth} KB compressed (gzip -9, every file), at most 150 KB")
