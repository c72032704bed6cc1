# How the programs are compiled and linked beyond the build type: statically
# where that links, and with the distribution's hardening for its packages.

# The byte rules' -O3 comes after every flag of the build type and of
# CXXFLAGS, so it wins over a packager's -O0 (Debian's noopt); off, the rules
# compile as the rest does, and an -O in CXXFLAGS wins over the build type's
# (below).
option(FILTERS_OPTIMIZE_RULES "Compile the byte rules with -O3 whatever the build type and CXXFLAGS ask" ON)

# A static program starts in about two thirds of the time and needs half the
# memory: no dynamic loader, no shared library to map. The presets ask for it;
# a plain configure, as a distribution's build makes it, links the C library
# dynamically. Position-independent (-static-pie), so that every strip,
# llvm-strip included, can strip it, and its addresses are randomised.
option(FILTERS_STATIC "Link the programs statically where the C and C++ libraries allow it" OFF)
# The static tarballs promise static programs: where none link, their
# configure stops rather than pack dynamic ones under that name.
option(FILTERS_STATIC_REQUIRED "Stop the configure where the programs cannot link statically" OFF)
if(FILTERS_STATIC_REQUIRED)
  set(FILTERS_STATIC ON)
endif()
set(filters_static_unavailable "Static linking is unavailable here, and this build promises static programs "
    "(FILTERS_STATIC_REQUIRED, the tarball presets): ")
set(FILTERS_STATIC_LINK "")
if(FILTERS_STATIC AND APPLE)
  if(FILTERS_STATIC_REQUIRED)
    message(FATAL_ERROR ${filters_static_unavailable} "Apple's linker makes no static programs.")
  endif()
  message(STATUS "The programs link dynamically: Apple's linker makes no static programs")
elseif(FILTERS_STATIC AND NOT WIN32) # the Windows toolchain files link the runtime in themselves
  include(CheckCXXSourceCompiles)
  set(CMAKE_REQUIRED_FLAGS -fPIE)
  set(CMAKE_REQUIRED_LINK_OPTIONS -static-pie)
  set(CMAKE_REQUIRED_QUIET ON)
  check_cxx_source_compiles("#include <unistd.h>\nint main() { return static_cast<int>(write(1, \"\", 0)); }"
                            FILTERS_STATIC_PIE_LINKS)
  unset(CMAKE_REQUIRED_FLAGS)
  unset(CMAKE_REQUIRED_LINK_OPTIONS)
  unset(CMAKE_REQUIRED_QUIET)
  if(FILTERS_STATIC_PIE_LINKS)
    set(FILTERS_STATIC_LINK -static-pie)
    add_compile_options(-fPIE)
    message(STATUS "The programs link statically (-static-pie)")
  elseif(FILTERS_STATIC_REQUIRED)
    message(FATAL_ERROR ${filters_static_unavailable} "a -static-pie link fails (no static C or C++ library; "
                        "glibc-static and libstdc++-static on Fedora). The package preset makes the .deb "
                        "and the RPM, linked dynamically.")
  else()
    message(STATUS "The programs link dynamically: a -static-pie link fails here (no static C or C++ library?)")
  endif()
endif()

# The Debian name of the target's processor, not the build machine's: the
# flags below and the .deb's label.
find_program(FILTERS_DPKG_ARCHITECTURE dpkg-architecture)
set(FILTERS_DEBIAN_ARCHITECTURE "")
if(FILTERS_DPKG_ARCHITECTURE AND CMAKE_LIBRARY_ARCHITECTURE AND NOT WIN32)
  execute_process(COMMAND ${FILTERS_DPKG_ARCHITECTURE} -t ${CMAKE_LIBRARY_ARCHITECTURE} -qDEB_HOST_ARCH
                  OUTPUT_VARIABLE FILTERS_DEBIAN_ARCHITECTURE OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
endif()

# What dpkg-buildflags gives a Debian package, all hardening on: fortified
# functions, stack protector, read-only relocations bound at start, and the
# source folder mapped to "." in what the compiler records. Added before the
# build type's flags, whose -O3 is the one that counts.
option(FILTERS_DPKG_BUILDFLAGS "Compile and link with the flags of dpkg-buildflags (hardening=+all)" OFF)
if(FILTERS_DPKG_BUILDFLAGS)
  find_program(FILTERS_DPKG_BUILDFLAGS_PROGRAM dpkg-buildflags)
  if(NOT FILTERS_DPKG_BUILDFLAGS_PROGRAM)
    message(FATAL_ERROR "FILTERS_DPKG_BUILDFLAGS needs dpkg-buildflags (apt-get install dpkg-dev)")
  endif()
  set(filters_host_arch)
  if(FILTERS_DEBIAN_ARCHITECTURE)
    set(filters_host_arch DEB_HOST_ARCH=${FILTERS_DEBIAN_ARCHITECTURE})
  endif()
  foreach(kind IN ITEMS CPPFLAGS CXXFLAGS LDFLAGS)
    execute_process(COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all ${filters_host_arch}
                            ${FILTERS_DPKG_BUILDFLAGS_PROGRAM} --get ${kind}
                    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                    OUTPUT_VARIABLE filters_${kind} OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  endforeach()
  string(APPEND CMAKE_CXX_FLAGS " ${filters_CPPFLAGS} ${filters_CXXFLAGS}")
  string(APPEND CMAKE_EXE_LINKER_FLAGS " ${filters_LDFLAGS}")
endif()

# CMake puts the build type's flags after CXXFLAGS, so Release's -O3 and
# RelWithDebInfo's -O2 would override a packager's -O0. Off, the packager's
# -O is the one that counts: the build type's goes, where CXXFLAGS (or
# dpkg-buildflags, above) names one.
if(NOT FILTERS_OPTIMIZE_RULES AND CMAKE_CXX_FLAGS MATCHES "(^| )-O")
  string(TOUPPER "DEBUG;RELEASE;RELWITHDEBINFO;MINSIZEREL;${CMAKE_BUILD_TYPE};${CMAKE_CONFIGURATION_TYPES}"
         filters_build_types)
  list(REMOVE_DUPLICATES filters_build_types)
  list(FILTER filters_build_types EXCLUDE REGEX "^$")
  foreach(build_type IN LISTS filters_build_types)
    string(REGEX REPLACE "(^| )-O[^ ]*" "" CMAKE_CXX_FLAGS_${build_type} "${CMAKE_CXX_FLAGS_${build_type}}")
  endforeach()
endif()
