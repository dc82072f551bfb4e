# nxr4_man_page(SOURCE): SOURCE is an scdoc page named PROGRAM.SECTION.scd beside the
# CMakeLists.txt that calls this. The page is built with the default target and installed
# gzipped into man<SECTION>. The page's date is the release's and gzip -n leaves out the
# time stamp, so the package is reproducible.
find_program(SCDOC scdoc REQUIRED)
find_program(GZIP gzip REQUIRED)

function(nxr4_man_page source)
  if(NOT source MATCHES "^(.+)\\.([1-9])\\.scd$")
    message(FATAL_ERROR "nxr4_man_page: ${source} is not named PROGRAM.SECTION.scd")
  endif()
  set(page ${CMAKE_MATCH_1}.${CMAKE_MATCH_2})
  set(section ${CMAKE_MATCH_2})
  set(input ${CMAKE_CURRENT_SOURCE_DIR}/${source})
  set(output ${CMAKE_CURRENT_BINARY_DIR}/${page}.gz)
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${NXR4_RELEASE_EPOCH}
            ${SCDOC} < ${input} > ${CMAKE_CURRENT_BINARY_DIR}/${page}
    COMMAND ${GZIP} -9 -n -f ${CMAKE_CURRENT_BINARY_DIR}/${page}
    DEPENDS ${input}
    COMMENT "Manual page ${page}"
    VERBATIM)
  add_custom_target(man_${page} ALL DEPENDS ${output})
  install(FILES ${output} DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section})
endfunction()
