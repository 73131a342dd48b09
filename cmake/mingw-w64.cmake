# Cross-building for Windows with the mingw-w64 compilers of Debian. Included
# by mingw-w64-x86_64.cmake and mingw-w64-i686.cmake, which set
# VELMORA_MINGW_TRIPLET first.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_C_COMPILER ${VELMORA_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VELMORA_MINGW_TRIPLET}-g++-posix)  # std::mutex needs the POSIX thread model
set(CMAKE_RC_COMPILER ${VELMORA_MINGW_TRIPLET}-windres)
set(VELMORA_WIDL ${VELMORA_MINGW_TRIPLET}-widl)

set(CMAKE_FIND_ROOT_PATH /usr/${VELMORA_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(ZLIB_USE_STATIC_LIBS ON)

# Every program and DLL carries its runtime: wine finds no libstdc++-6.dll,
# and with WINEDEBUG=-all it would fail without a word.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
