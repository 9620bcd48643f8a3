# Run by cpack on the staged files before it packs them. Debian wants manual
# pages and the changelog compressed with gzip -9n: no file name and no time
# stamp inside, so the same sources give the same package.
if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()
set(prefix "${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")
set(docdir "${prefix}/${CPACK_PELMORIN_DOCDIR}")
if(NOT IS_DIRECTORY "${docdir}")
  message(FATAL_ERROR "compress-for-debian: nothing staged at ${docdir}")
endif()

file(COPY_FILE "${CPACK_PELMORIN_CHANGELOG}" "${docdir}/changelog.Debian")
file(GLOB pages "${prefix}/${CPACK_PELMORIN_MANDIR}/man*/*.[1-9]")
foreach(file IN LISTS pages ITEMS "${docdir}/changelog.Debian")
  execute_process(COMMAND gzip -9nf "${file}" RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "compress-for-debian: gzip -9n ${file} failed")
  endif()
endforeach()
