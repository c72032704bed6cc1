# What the Windows toolchain files share; each sets `mingw_prefix` (the
# target triple of Debian's mingw-w64) and the processor, then includes this.
# The programs then need only msvcrt.dll and kernel32.dll: the compiler's own
# runtime is linked in.
set(CMAKE_SYSTEM_NAME Windows)

# The posix thread model: GoogleTest needs std::mutex, which the win32 one
# lacks. The programs start no thread, so nothing of it ends up in them.
set(CMAKE_C_COMPILER ${mingw_prefix}-gcc-posix)
set(CMAKE_CXX_COMPILER ${mingw_prefix}-g++-posix)
set(CMAKE_RC_COMPILER ${mingw_prefix}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${mingw_prefix})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# -static keeps libgcc, libstdc++ and winpthread out of the DLL list; the C
# runtime and the system stay DLLs, as they are on every Windows.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Tests run the .exe files under wine where it is installed; Debian's `wine`
# starts the 32-bit or the 64-bit loader as the program needs.
find_program(WINE_PROGRAM wine)
if(WINE_PROGRAM)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${WINE_PROGRAM})
endif()
