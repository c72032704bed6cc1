# The programs, from programs.txt, and each one's rule: a header-only target
# of its folder over the layer, `filter`, which the includer defines.
set(filters_programs_file ${CMAKE_CURRENT_LIST_DIR}/../programs.txt)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${filters_programs_file})
file(STRINGS ${filters_programs_file} FILTERS_PROGRAMS REGEX "^[^#]")
cmake_path(GET filters_programs_file PARENT_PATH filters_source_root)
foreach(program IN LISTS FILTERS_PROGRAMS)
  if(NOT program MATCHES "^[a-z][a-z0-9_]*$")
    message(FATAL_ERROR "programs.txt: \"${program}\" is no name for a program: it is also a C++ namespace")
  endif()
  add_library(${program}_rule INTERFACE)
  # The rules include their vector code from simd/, as "simd/PATH/path.h".
  target_include_directories(${program}_rule INTERFACE ${filters_source_root}/${program} ${filters_source_root})
  target_link_libraries(${program}_rule INTERFACE filter)
  if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    # The rules are headers, compiled into whatever includes them: -O3, which
    # vectorises their loops, goes with them into every build type, so that
    # the tests, fuzz targets and benchmarks run the code the programs run.
    if(FILTERS_OPTIMIZE_RULES)
      target_compile_options(${program}_rule INTERFACE -O3)
    endif()
  endif()
endforeach()
