# Cross-builds 32-bit x86 Windows console programs with Debian's mingw-w64
# (g++-mingw-w64-i686).
set(CMAKE_SYSTEM_PROCESSOR x86)
set(mingw_prefix i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/w64-mingw32.cmake)

