# The releases come from CHANGELOG.md, newest first; its first heading must be the
# project's version, so a version bump without its changelog entry stops the configure.
# Sets NXR4_RELEASE_DATE (YYYY-MM-DD), NXR4_RELEASE_EPOCH (for SOURCE_DATE_EPOCH) and
# NXR4_APPSTREAM_RELEASES (the <release> lines of the metainfo).
file(STRINGS ${PROJECT_SOURCE_DIR}/CHANGELOG.md headings REGEX "^## \\[.*\\] - ")
set(NXR4_APPSTREAM_RELEASES "")
unset(NXR4_RELEASE_DATE)
foreach(heading IN LISTS headings)
  if(NOT heading MATCHES "^## \\[([0-9]+\\.[0-9]+\\.[0-9]+)\\] - ([0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9])$")
    message(FATAL_ERROR "CHANGELOG.md: not a release heading: ${heading}")
  endif()
  if(NOT DEFINED NXR4_RELEASE_DATE)
    if(NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
      message(FATAL_ERROR
        "CHANGELOG.md: the newest release is ${CMAKE_MATCH_1}, the project's version ${PROJECT_VERSION}")
    endif()
    set(NXR4_RELEASE_DATE ${CMAKE_MATCH_2})
  endif()
  string(APPEND NXR4_APPSTREAM_RELEASES
         "    <release version=\"${CMAKE_MATCH_1}\" date=\"${CMAKE_MATCH_2}\"/>\n")
endforeach()
if(NOT DEFINED NXR4_RELEASE_DATE)
  message(FATAL_ERROR "CHANGELOG.md: no release heading '## [${PROJECT_VERSION}] - YYYY-MM-DD'")
endif()
execute_process(COMMAND date -u -d ${NXR4_RELEASE_DATE} +%s
                OUTPUT_VARIABLE NXR4_RELEASE_EPOCH OUTPUT_STRIP_TRAILING_WHITESPACE
                COMMAND_ERROR_IS_FATAL ANY)
# Re-read when the changelog changes.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/CHANGELOG.md)
