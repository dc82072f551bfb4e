# The static C libraries scripts/lib/windows-deps.sh cross-builds into the build folder from
# Debian's source packages (scripts/build-windows.sh runs it first), as the imported targets
# the Linux build gets from find_package: OpenSSL::SSL, OpenSSL::Crypto and
# PostgreSQL::PostgreSQL. Everything they need beyond them is a Windows system library.
set(NXR4_WINDOWS_DEPS ${CMAKE_BINARY_DIR}/deps/prefix CACHE PATH
    "Static libraries for the target, from scripts/lib/windows-deps.sh")
set(nxr4_deps_lib ${NXR4_WINDOWS_DEPS}/lib)
foreach(lib ssl crypto pq pgcommon_shlib pgport_shlib)
  if(NOT EXISTS ${nxr4_deps_lib}/lib${lib}.a)
    message(FATAL_ERROR "${nxr4_deps_lib}/lib${lib}.a is missing: bash scripts/lib/windows-deps.sh "
                        "${CMAKE_BINARY_DIR} builds it (scripts/build-windows.sh does)")
  endif()
endforeach()

# The Windows libraries they call are delay-loaded (lib/delay): a DLL is loaded at the first
# call into it, so that commands that never connect start without them; MinGW's ws2_32 code
# of its own (libws2_32code.a) before them.
set(nxr4_delay ${nxr4_deps_lib}/delay)
foreach(dll ws2_32 ws2_32code bcrypt crypt32 secur32 shell32 user32 gdi32)
  if(NOT EXISTS ${nxr4_delay}/lib${dll}.a)
    message(FATAL_ERROR "${nxr4_delay}/lib${dll}.a is missing: bash scripts/lib/windows-deps.sh "
                        "${CMAKE_BINARY_DIR} builds it (scripts/build-windows.sh does)")
  endif()
endforeach()
add_library(OpenSSL::Crypto STATIC IMPORTED GLOBAL)
set_target_properties(OpenSSL::Crypto PROPERTIES
  IMPORTED_LOCATION ${nxr4_deps_lib}/libcrypto.a
  INTERFACE_INCLUDE_DIRECTORIES ${NXR4_WINDOWS_DEPS}/include
  INTERFACE_LINK_LIBRARIES
    "${nxr4_delay}/libws2_32code.a;${nxr4_delay}/libws2_32.a;${nxr4_delay}/libbcrypt.a;${nxr4_delay}/libcrypt32.a;${nxr4_delay}/libgdi32.a;${nxr4_delay}/libuser32.a;advapi32")
add_library(OpenSSL::SSL STATIC IMPORTED GLOBAL)
set_target_properties(OpenSSL::SSL PROPERTIES
  IMPORTED_LOCATION ${nxr4_deps_lib}/libssl.a
  INTERFACE_LINK_LIBRARIES OpenSSL::Crypto)
set(OPENSSL_FOUND TRUE)

# libpq's own archives of src/common and src/port come after it, then its TLS.
add_library(nxr4_pgport STATIC IMPORTED GLOBAL)
set_target_properties(nxr4_pgport PROPERTIES IMPORTED_LOCATION ${nxr4_deps_lib}/libpgport_shlib.a)
add_library(nxr4_pgcommon STATIC IMPORTED GLOBAL)
set_target_properties(nxr4_pgcommon PROPERTIES
  IMPORTED_LOCATION ${nxr4_deps_lib}/libpgcommon_shlib.a
  INTERFACE_LINK_LIBRARIES nxr4_pgport)
add_library(PostgreSQL::PostgreSQL STATIC IMPORTED GLOBAL)
set_target_properties(PostgreSQL::PostgreSQL PROPERTIES
  IMPORTED_LOCATION ${nxr4_deps_lib}/libpq.a
  INTERFACE_INCLUDE_DIRECTORIES ${NXR4_WINDOWS_DEPS}/include
  INTERFACE_LINK_LIBRARIES
    "nxr4_pgcommon;OpenSSL::SSL;${nxr4_delay}/libshell32.a;${nxr4_delay}/libws2_32code.a;${nxr4_delay}/libws2_32.a;${nxr4_delay}/libsecur32.a")
set(PostgreSQL_FOUND TRUE)
