# Cross-builds Linux programs with one of Debian's cross compilers,
# g++-TRIPLE and its libc6-dev-ARCH-cross, and runs them (the tests too) under
# qemu-user, or natively where the build machine can. The preset names the
# target: FILTERS_CROSS_TRIPLE (aarch64-linux-gnu, s390x-linux-gnu, ...) and
# FILTERS_CROSS_PROCESSOR, the processor as `uname -m` names it (aarch64,
# armv7l, ...), which chooses the emulator and names the packages.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${FILTERS_CROSS_PROCESSOR})
# The compiler checks read this file again in projects of their own.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES FILTERS_CROSS_TRIPLE FILTERS_CROSS_PROCESSOR)

set(cross_root /usr/${FILTERS_CROSS_TRIPLE})
set(CMAKE_C_COMPILER ${FILTERS_CROSS_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${FILTERS_CROSS_TRIPLE}-g++)

# Libraries, headers and packages only from the target's own root, so that
# the build machine's x86-64 GoogleTest is not taken for the target's; the
# tests then build GoogleTest from its sources with this compiler.
set(CMAKE_FIND_ROOT_PATH ${cross_root})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Each processor's qemu-user, and how many times longer than natively its
# tests may take there: the suite's slowest case, natively under a second,
# took 41 s under qemu-arm and 122 s under qemu-s390x on two busy cores.
set(qemu_aarch64 aarch64 4)
set(qemu_armv7l arm 4)
set(qemu_i686 i386 4)
set(qemu_ppc64le ppc64le 4)
set(qemu_riscv64 riscv64 4)
set(qemu_s390x s390x 8)
if(NOT DEFINED qemu_${FILTERS_CROSS_PROCESSOR})
  message(FATAL_ERROR "No emulator known for FILTERS_CROSS_PROCESSOR '${FILTERS_CROSS_PROCESSOR}'")
endif()
list(GET qemu_${FILTERS_CROSS_PROCESSOR} 0 qemu_name)
list(GET qemu_${FILTERS_CROSS_PROCESSOR} 1 qemu_slowdown)

# An x86-64 Linux kernel runs 32-bit x86 code itself (unless built without
# that), and natively the programs see the processor's own instruction sets,
# which qemu-i386 lacks. The target's own loader keeps them within the cross
# root, as -L and the library path below do under qemu.
set(cross_loader ${cross_root}/lib/ld-linux.so.2)
set(cross_native OFF)
if(FILTERS_CROSS_PROCESSOR STREQUAL "i686" AND CMAKE_HOST_SYSTEM_PROCESSOR STREQUAL "x86_64"
   AND EXISTS ${cross_loader})
  execute_process(COMMAND ${cross_loader} --version RESULT_VARIABLE loader_status OUTPUT_QUIET ERROR_QUIET)
  if(loader_status EQUAL 0)
    set(cross_native ON)
  endif()
endif()

if(cross_native)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${cross_loader} --library-path ${cross_root}/lib)
else()
  # -L gives qemu the target's loader. Where the target's libc is also
  # installed through multiarch (libc6:arm64, which dpkg-shlibdeps needs), the
  # loader would take libc from there, and forked children spin: the library
  # path keeps the whole process within the cross root.
  find_program(FILTERS_QEMU_${qemu_name} NAMES qemu-${qemu_name} qemu-${qemu_name}-static)
  if(FILTERS_QEMU_${qemu_name})
    set(CMAKE_CROSSCOMPILING_EMULATOR ${FILTERS_QEMU_${qemu_name}} -L ${cross_root}
        -E LD_LIBRARY_PATH=${cross_root}/lib)
    set(FILTERS_EMULATOR_SLOWDOWN ${qemu_slowdown})
  endif()
endif()
