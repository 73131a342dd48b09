# Compiled and linked, not run: running it would need the 32-bit wine.
set(VELMORA_MINGW_TRIPLET i686-w64-mingw32)
set(CMAKE_SYSTEM_PROCESSOR i686)
# The 64-bit stdole2.tlb serves the type library's import as well.
set(VELMORA_WIDL_FLAGS --win32 -L/usr/lib/x86_64-linux-gnu/wine/x86_64-windows)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
