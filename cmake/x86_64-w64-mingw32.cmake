# Cross-builds 64-bit x86 Windows console programs with Debian's mingw-w64
# (g++-mingw-w64-x86-64).
set(CMAKE_SYSTEM_PROCESSOR AMD64)
set(mingw_prefix x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/w64-mingw32.cmake)
