# Manual pages and packages: `cmake --install` puts the pages beside the
# programs, and `cpack -G DEB` in the build folder makes a Debian package of both.

list(TRANSFORM FILTER_PROGRAMS REPLACE "(.+)" "${PROJECT_SOURCE_DIR}/man/\\1.1" OUTPUT_VARIABLE FILTER_MAN_PAGES)
install(FILES ${FILTER_MAN_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# Debian already has a package called "filters", hence the longer name.
set(CPACK_PACKAGE_NAME byte-filters)
set(FILTERS_PACKAGE_MAINTAINER "Filters developers <filters@example.org>"
    CACHE STRING "Maintainer field of the Debian package")
set(CPACK_PACKAGE_CONTACT "${FILTERS_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${FILTERS_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
# Without this CPack would describe the package with its own placeholder text.
set(CPACK_PACKAGE_DESCRIPTION [[stutter writes every byte but a line end a given number of times,
minuscule folds the capitals A to Z to small letters, and flatten turns
every line end into a space. They stream bytes, with no locale, and flush
where a pipeline needs it: stutter after each line end, minuscule after
each byte it passes unchanged.]])
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
# The Depends field is worked out from the programs' shared libraries where
# Debian's tool for it is at hand.
find_program(FILTERS_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(FILTERS_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()
if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
  set(CPACK_GENERATOR DEB)
else()
  set(CPACK_GENERATOR ZIP)
endif()
set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_IGNORE_FILES "/\\\\.git/" "/build/")
include(CPack)
