# Cross build for 64-bit Windows with Debian's MinGW-w64 (posix threads, for std::thread).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(NXR4_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${NXR4_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${NXR4_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${NXR4_MINGW_TRIPLE}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${NXR4_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# Every program runs when copied alone to a PC: no MinGW runtime DLLs beside it.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
