# Run by cpack on the staged files before it packs them, after its own strip:
# the .comment section (the compilers' names and versions) and .note are of
# no use to anyone running the chart, and Debian strips them too.
if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()
set(prefix "${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")
file(GLOB programs "${prefix}/bin/*")
if(NOT programs)
  message(FATAL_ERROR "strip-for-debian: no program staged in ${prefix}/bin")
endif()
foreach(program IN LISTS programs)
  execute_process(COMMAND "${CPACK_PELMORIN_STRIP}" --remove-section=.comment
    --remove-section=.note "${program}" RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "strip-for-debian: ${CPACK_PELMORIN_STRIP} failed on ${program}")
  endif()
endforeach()
