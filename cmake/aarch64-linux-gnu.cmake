# Cross-builds arm64 Linux programs with Debian's g++-aarch64-linux-gnu and
# libc6-dev-arm64-cross, and runs them (the tests too) under qemu-user.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(cross_triple aarch64-linux-gnu)
set(CMAKE_C_COMPILER ${cross_triple}-gcc)
set(CMAKE_CXX_COMPILER ${cross_triple}-g++)

# Libraries, headers and packages only from the target's own root, so that
# the build machine's x86-64 GoogleTest is not taken for the target's; the
# tests then build GoogleTest from its sources with this compiler.
set(CMAKE_FIND_ROOT_PATH /usr/${cross_triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# -L gives qemu the target's loader. Where the target's libc is also
# installed through multiarch (libc6:arm64, which dpkg-shlibdeps needs), the
# loader would take libc from there, and forked children spin: the library
# path keeps the whole process within the cross root.
find_program(QEMU_AARCH64 NAMES qemu-aarch64 qemu-aarch64-static)
if(QEMU_AARCH64)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${QEMU_AARCH64} -L /usr/${cross_triple}
      -E LD_LIBRARY_PATH=/usr/${cross_triple}/lib)
endif()
