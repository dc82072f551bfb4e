# The Windows packages made from this build's programs, on request:
# cmake --build build-windows --target msi (or zip).
foreach(package msi zip)
  add_custom_target(${package}
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/build-${package}.sh ${CMAKE_BINARY_DIR}
    USES_TERMINAL VERBATIM)
  foreach(program nxr4cal nxr4ctl)
    if(TARGET ${program})
      add_dependencies(${package} ${program})
    endif()
  endforeach()
endforeach()
