# What is installed beside the programs, and the packages made of it:
# `cpack -G TGZ` in the static build (any x86-64 Linux), DEB and RPM in the
# dynamic one (the package preset), ZIP in the Windows one.

# The copyright line is LICENSE's own; the pages, the packages and the Windows
# resources take it from there.
file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE FILTERS_COPYRIGHT REGEX "^Copyright \\(c\\) " LIMIT_COUNT 1)
string(REGEX REPLACE "^Copyright \\(c\\) " "" FILTERS_COPYRIGHT "${FILTERS_COPYRIGHT}")
string(REGEX REPLACE "^[0-9, -]+ " "" FILTERS_AUTHORS "${FILTERS_COPYRIGHT}")

# Placeholders for whoever publishes the packages.
set(FILTERS_PACKAGE_MAINTAINER "Filters developers <filters@example.org>"
    CACHE STRING "Maintainer of the Debian package and packager of the RPM")
set(FILTERS_HOMEPAGE "https://example.org/byte-filters" CACHE STRING "Homepage field of the packages")

# The manual pages carry the project's version.
set(FILTER_MAN_PAGES)
foreach(program IN LISTS FILTER_PROGRAMS)
  configure_file(${PROJECT_SOURCE_DIR}/man/${program}.1.in ${PROJECT_BINARY_DIR}/man/${program}.1 @ONLY)
  list(APPEND FILTER_MAN_PAGES ${PROJECT_BINARY_DIR}/man/${program}.1)
endforeach()

if(WIN32)
  # Each program's version resource; its description is the NAME line of its
  # manual page.
  enable_language(RC)
  set(filter_version_numbers ${PROJECT_VERSION_MAJOR},${PROJECT_VERSION_MINOR})
  foreach(part IN ITEMS PATCH TWEAK)
    if(PROJECT_VERSION_${part} STREQUAL "")
      string(APPEND filter_version_numbers ",0")
    else()
      string(APPEND filter_version_numbers ",${PROJECT_VERSION_${part}}")
    endif()
  endforeach()
  foreach(program IN LISTS FILTER_PROGRAMS)
    file(STRINGS ${PROJECT_SOURCE_DIR}/man/${program}.1.in filter_summary REGEX "^${program} \\\\- " LIMIT_COUNT 1)
    string(REGEX REPLACE "^${program} \\\\- " "" filter_summary "${filter_summary}")
    configure_file(${PROJECT_SOURCE_DIR}/cmake/version.rc.in ${PROJECT_BINARY_DIR}/${program}.rc @ONLY)
    target_sources(${program} PRIVATE ${PROJECT_BINARY_DIR}/${program}.rc)
  endforeach()

  # Everything in one folder, the programs beside their documents; the pages
  # as plain text with CR LF, for Notepad.
  set(filter_bin_destination .)
  set(filter_doc_destination .)
  find_program(FILTERS_GROFF groff)
  set(filter_documents)
  if(FILTERS_GROFF)
    foreach(page IN LISTS FILTER_MAN_PAGES)
      get_filename_component(program ${page} NAME_WE)
      set(text ${PROJECT_BINARY_DIR}/doc/${program}.txt)
      add_custom_command(OUTPUT ${text}
        COMMAND ${CMAKE_COMMAND} -DGROFF=${FILTERS_GROFF} -DPAGE=${page} -DTEXT=${text}
                -P ${PROJECT_SOURCE_DIR}/cmake/render_page.cmake
        DEPENDS ${page} ${PROJECT_SOURCE_DIR}/cmake/render_page.cmake VERBATIM)
      list(APPEND filter_documents ${text})
    endforeach()
    add_custom_target(manual_text ALL DEPENDS ${filter_documents})
  else()
    message(WARNING "groff not found: the Windows package will have no manual pages")
  endif()
  configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/README.txt.in ${PROJECT_BINARY_DIR}/doc/README.txt
                 @ONLY NEWLINE_STYLE CRLF)
  configure_file(${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_BINARY_DIR}/doc/LICENSE.txt @ONLY NEWLINE_STYLE CRLF)
  install(FILES ${PROJECT_BINARY_DIR}/doc/README.txt ${filter_documents} DESTINATION . COMPONENT docs)
  install(FILES ${PROJECT_BINARY_DIR}/doc/LICENSE.txt DESTINATION . COMPONENT license)
else()
  set(filter_bin_destination ${CMAKE_INSTALL_BINDIR})
  # Debian wants manual pages compressed by gzip -9n: the best ratio, and no
  # name or time stamp that would make two builds differ.
  find_program(FILTERS_GZIP gzip)
  if(FILTERS_GZIP)
    set(filter_installed_pages)
    foreach(page IN LISTS FILTER_MAN_PAGES)
      add_custom_command(OUTPUT ${page}.gz COMMAND ${FILTERS_GZIP} -9nkf ${page} DEPENDS ${page} VERBATIM)
      list(APPEND filter_installed_pages ${page}.gz)
    endforeach()
    add_custom_target(man_pages_gz ALL DEPENDS ${filter_installed_pages})
  else()
    set(filter_installed_pages ${FILTER_MAN_PAGES})
  endif()
  install(FILES ${filter_installed_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT programs)

  set(filter_doc_destination ${CMAKE_INSTALL_DATAROOTDIR}/doc/${FILTERS_PACKAGE_NAME})
  install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${filter_doc_destination} COMPONENT docs)
  install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${filter_doc_destination} COMPONENT license)
  # The tarball shows them at its top.
  install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION .
          COMPONENT archive EXCLUDE_FROM_ALL)

  # Debian's own: the licence in its machine-readable form, and a changelog.
  file(READ ${PROJECT_SOURCE_DIR}/LICENSE filter_license)
  string(REGEX REPLACE "^.*\n\n(Permission is hereby)" "\\1" filter_license "${filter_license}")
  string(REGEX REPLACE "\n+$" "" filter_license "${filter_license}")
  string(REGEX REPLACE "\n\n" "\n.\n" filter_license "${filter_license}")
  string(REGEX REPLACE "\n" "\n " FILTERS_LICENSE_TEXT " ${filter_license}")
  configure_file(${PROJECT_SOURCE_DIR}/packaging/debian/copyright.in ${PROJECT_BINARY_DIR}/debian/copyright @ONLY)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/debian/changelog.in ${PROJECT_BINARY_DIR}/debian/changelog @ONLY)
  if(FILTERS_GZIP)
    add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/debian/changelog.gz
      COMMAND ${FILTERS_GZIP} -9nkf ${PROJECT_BINARY_DIR}/debian/changelog
      DEPENDS ${PROJECT_BINARY_DIR}/debian/changelog VERBATIM)
    add_custom_target(debian_changelog ALL DEPENDS ${PROJECT_BINARY_DIR}/debian/changelog.gz)
    install(FILES ${PROJECT_BINARY_DIR}/debian/copyright ${PROJECT_BINARY_DIR}/debian/changelog.gz
            DESTINATION ${filter_doc_destination} COMPONENT debian EXCLUDE_FROM_ALL)
  endif()
endif()
install(TARGETS ${FILTER_PROGRAMS} RUNTIME DESTINATION ${filter_bin_destination} COMPONENT programs)

set(CPACK_PACKAGE_NAME ${FILTERS_PACKAGE_NAME})
set(CPACK_PACKAGE_VENDOR "${FILTERS_AUTHORS}")
set(CPACK_PACKAGE_CONTACT "${FILTERS_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_HOMEPAGE_URL "${FILTERS_HOMEPAGE}")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
# Without this CPack would describe the package with its own placeholder text.
set(CPACK_PACKAGE_DESCRIPTION [[stutter writes every byte but a line end a given number of times,
minuscule folds the capitals A to Z to small letters, and flatten turns
every line end into a space. They stream bytes, with no locale, and flush
where a pipeline needs it: stutter after each line end, minuscule after
each byte it passes unchanged.]])
set(CPACK_STRIP_FILES ON)
if(NOT WIN32)
  set(CPACK_SYSTEM_NAME ${CMAKE_SYSTEM_NAME}-${CMAKE_SYSTEM_PROCESSOR})
endif()

set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${FILTERS_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The Depends field is worked out from the programs' shared libraries where
# Debian's tool for it is at hand.
find_program(FILTERS_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(FILTERS_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()

set(CPACK_RPM_FILE_NAME RPM-DEFAULT)
set(CPACK_RPM_PACKAGE_LICENSE MIT)
set(CPACK_RPM_PACKAGE_GROUP Applications/Text)
set(CPACK_RPM_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
# These belong to the system's own packages.
set(CPACK_RPM_EXCLUDE_FROM_AUTO_FILELIST_ADDITION /usr/share/man /usr/share/man/man1)

# Each kind of package takes its own share of the installed files.
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/package_contents.cmake)
if(WIN32)
  set(CPACK_GENERATOR ZIP)
elseif(FILTERS_STATIC)
  set(CPACK_GENERATOR TGZ)
else()
  set(CPACK_GENERATOR DEB RPM)
endif()
set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_IGNORE_FILES "/\\\\.git/" "/build/")
include(CPack)
