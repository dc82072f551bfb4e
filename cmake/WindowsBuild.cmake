# What the Windows build takes from the build machine. Debian ships nlohmann-json (header
# only) for the host; its headers serve the target as they are. They are offered through a
# folder of their own, not /usr/include, whose C library headers are not the target's.
set(nxr4_host_include ${CMAKE_BINARY_DIR}/host-include)
file(MAKE_DIRECTORY ${nxr4_host_include})
file(CREATE_LINK /usr/include/nlohmann ${nxr4_host_include}/nlohmann SYMBOLIC)
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED GLOBAL)
target_include_directories(nlohmann_json::nlohmann_json SYSTEM INTERFACE ${nxr4_host_include})
set(nlohmann_json_FOUND TRUE)

# Unicode calls throughout, and no min/max macros in the way of the standard library.
add_compile_definitions(UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0A00)

# Tests and anything else the build runs go through Wine, in a prefix of the build's own;
# a user's ~/.wine is never touched.
set(NXR4_WINEPREFIX ${CMAKE_BINARY_DIR}/wineprefix)
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_SOURCE_DIR}/tests/win/wine-run.sh ${NXR4_WINEPREFIX})

# OpenSSL and libpq, cross-built from Debian's sources.
include(${CMAKE_CURRENT_LIST_DIR}/WindowsLibraries.cmake)
