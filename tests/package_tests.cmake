# The checks of what this build releases, for the package workflows: each
# runs after cpack (or the source_release target) and tests the files it left
# in the build folder. Those that build the project again, in a folder of
# their own, do it as a user or a distribution would: from a clone, with
# another compiler, with no preset.
find_program(FILTERS_BASH bash REQUIRED)
set(filters_tests ${PROJECT_SOURCE_DIR}/tests)
set(filters_package_tests)
set(filters_building_tests)

if(FILTERS_SOURCE_CHECKS AND TARGET source_release)
  add_test(NAME source_release COMMAND ${FILTERS_BASH} ${filters_tests}/source_release.sh
           ${CMAKE_COMMAND} ${CMAKE_CTEST_COMMAND} ${GIT_EXECUTABLE} ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR}
           ${FILTERS_SOURCE_NAME})
  list(APPEND filters_package_tests source_release)
endif()

if(FILTERS_PACKAGE_CHECKS)
  # Programs for another processor run through the emulator (qemu, wine).
  set(filters_runner ${CMAKE_CROSSCOMPILING_EMULATOR})
  if("DEB" IN_LIST FILTERS_PACKAGE_GENERATORS)
    add_test(NAME deb_package COMMAND ${FILTERS_BASH} ${filters_tests}/deb_package.sh
             ${PROJECT_BINARY_DIR} ${PROJECT_VERSION} ${CPACK_DEBIAN_PACKAGE_ARCHITECTURE} ${filters_runner})
    list(APPEND filters_package_tests deb_package)
  endif()
  if("RPM" IN_LIST FILTERS_PACKAGE_GENERATORS)
    add_test(NAME rpm_package COMMAND ${FILTERS_BASH} ${filters_tests}/rpm_package.sh
             ${CMAKE_COMMAND} ${PROJECT_BINARY_DIR} ${PROJECT_VERSION} ${CPACK_RPM_PACKAGE_ARCHITECTURE}
             ${FILTERS_PACKAGE_MAINTAINER} ${filters_runner})
    list(APPEND filters_package_tests rpm_package)
  endif()
  if("DEB" IN_LIST FILTERS_PACKAGE_GENERATORS AND NOT CMAKE_CROSSCOMPILING)
    add_test(NAME plain_package COMMAND ${FILTERS_BASH} ${filters_tests}/plain_package.sh
             ${CMAKE_COMMAND} ${CMAKE_CPACK_COMMAND} ${PROJECT_SOURCE_DIR} ${PROJECT_VERSION}
             ${CPACK_DEBIAN_PACKAGE_ARCHITECTURE} ${CPACK_RPM_PACKAGE_ARCHITECTURE} ${FILTERS_PACKAGE_MAINTAINER})
    list(APPEND filters_building_tests plain_package)
  endif()
  if("DEB" IN_LIST FILTERS_PACKAGE_GENERATORS AND NOT CMAKE_CROSSCOMPILING)
    # debian/ as a packager writes it, and dpkg-buildpackage.
    add_test(NAME dh_package COMMAND ${FILTERS_BASH} ${filters_tests}/dh_package.sh
             ${PROJECT_SOURCE_DIR} ${PROJECT_VERSION} ${CPACK_DEBIAN_PACKAGE_ARCHITECTURE})
    list(APPEND filters_building_tests dh_package)
  endif()
  if("TGZ" IN_LIST FILTERS_PACKAGE_GENERATORS)
    add_test(NAME tarball COMMAND ${FILTERS_BASH} ${filters_tests}/tarball.sh
             ${PROJECT_BINARY_DIR} ${FILTERS_ARCHIVE_NAME} ${PROJECT_VERSION} ${filters_runner})
    list(APPEND filters_package_tests tarball)
  endif()
  if("TGZ" IN_LIST FILTERS_PACKAGE_GENERATORS AND NOT CMAKE_CROSSCOMPILING)
    # The quick start where it once broke: with clang, and where no static
    # link is possible.
    foreach(compiler IN ITEMS clang++ refuses-static)
      add_test(NAME quick_start_${compiler} COMMAND ${FILTERS_BASH} ${filters_tests}/quick_start.sh
               ${CMAKE_COMMAND} ${CMAKE_CPACK_COMMAND} ${PROJECT_SOURCE_DIR} ${PROJECT_VERSION} ${compiler})
      list(APPEND filters_building_tests quick_start_${compiler})
    endforeach()
  endif()
  if("ZIP" IN_LIST FILTERS_PACKAGE_GENERATORS AND NOT filters_runner)
    message(WARNING "No wine (apt-get install wine): the ZIP goes unchecked")
  elseif("ZIP" IN_LIST FILTERS_PACKAGE_GENERATORS)
    include(${filters_tests}/windows/wine_session.cmake)
    add_test(NAME zip_package COMMAND ${FILTERS_BASH} ${filters_tests}/windows/zip_package.sh
             ${CMAKE_COMMAND} ${PROJECT_BINARY_DIR} ${FILTERS_ARCHIVE_NAME} ${PROJECT_VERSION})
    set_tests_properties(zip_package PROPERTIES ENVIRONMENT "WINE=${filters_runner}")
    filters_wine_session(zip_package)
    list(APPEND filters_package_tests zip_package)
  endif()
endif()

# The same files from two clones of the commit, for a preset's build of a
# git checkout.
cmake_path(GET PROJECT_BINARY_DIR FILENAME filters_preset)
if(CPACK_FILTERS_GIT AND PROJECT_BINARY_DIR STREQUAL "${PROJECT_SOURCE_DIR}/build/${filters_preset}")
  set(filters_generators ${FILTERS_PACKAGE_GENERATORS})
  if(FILTERS_SOURCE_CHECKS)
    set(filters_generators) # the build makes the source release
  endif()
  add_test(NAME reproducible COMMAND ${FILTERS_BASH} ${filters_tests}/reproducible.sh
           ${CMAKE_COMMAND} ${CMAKE_CPACK_COMMAND} ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR} ${filters_generators})
  list(APPEND filters_building_tests reproducible)
endif()
set_tests_properties(${filters_package_tests} ${filters_building_tests} PROPERTIES SKIP_RETURN_CODE 77)
set_tests_properties(${filters_building_tests} PROPERTIES TIMEOUT 600)
