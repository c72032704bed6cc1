# What is installed beside the programs, and the packages made of it:
# `cpack -G TGZ` in the static build, DEB and RPM in the dynamic one (the
# package preset), ZIP in the Windows one. Each names the target's processor,
# whatever machine builds it.

# LICENSE, read once: its copyright line for the pages, the packages and the
# Windows resources, its text for Debian's copyright file.
file(READ ${PROJECT_SOURCE_DIR}/LICENSE filters_license)
if(NOT filters_license MATCHES "^[^\n]+\n\nCopyright \\(c\\) ([^\n]+)\n\n(.*[^\n])\n*$")
  message(FATAL_ERROR "LICENSE: no title, copyright line and text")
endif()
set(FILTERS_COPYRIGHT "${CMAKE_MATCH_1}")
set(filters_license "${CMAKE_MATCH_2}")
string(REGEX REPLACE "^[0-9, -]+ " "" FILTERS_AUTHORS "${FILTERS_COPYRIGHT}")

# Placeholders for whoever publishes the packages.
set(FILTERS_PACKAGE_MAINTAINER "Filters developers <filters@example.org>"
    CACHE STRING "Maintainer of the Debian package and packager of the RPM")
set(FILTERS_HOMEPAGE "https://example.org/byte-filters" CACHE STRING "Homepage field of the packages")

# NEWS.md is the one changelog: its entries, "## VERSION (YYYY-MM-DD)" then
# a list, become Debian's and the RPM's, and the newest date is the release
# date of the manual pages.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/NEWS.md)
file(READ ${PROJECT_SOURCE_DIR}/NEWS.md filters_news)
# Kept apart from CMake's list separator while the lines are a list.
string(REPLACE ";" "<semicolon>" filters_news "${filters_news}")
string(REPLACE "`" "" filters_news "${filters_news}")
string(REPLACE "\n" ";" filters_news "${filters_news}")
set(FILTERS_RELEASE_DATE "")
set(filters_debian_changelog "")
set(filters_rpm_changelog "")
set(filters_entry_end "")
set(filters_weekdays Sun Mon Tue Wed Thu Fri Sat)
set(filters_months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
foreach(line IN LISTS filters_news)
  if(line MATCHES "^## ([0-9][0-9.]*) \\(([0-9][0-9][0-9][0-9])-([0-9][0-9])-([0-9][0-9])\\)$")
    set(version ${CMAKE_MATCH_1})
    set(year ${CMAKE_MATCH_2})
    math(EXPR month "${CMAKE_MATCH_3}")
    math(EXPR day "${CMAKE_MATCH_4}")
    if(FILTERS_RELEASE_DATE STREQUAL "")
      set(FILTERS_RELEASE_DATE "${year}-${CMAKE_MATCH_3}-${CMAKE_MATCH_4}")
    endif()
    # The day of the week, which both changelogs give (Sakamoto's method).
    set(offsets 0 3 2 5 0 3 5 1 4 6 2 4)
    math(EXPR index "${month} - 1")
    list(GET offsets ${index} offset)
    set(y ${year})
    if(month LESS 3)
      math(EXPR y "${y} - 1")
    endif()
    math(EXPR weekday "(${y} + ${y} / 4 - ${y} / 100 + ${y} / 400 + ${offset} + ${day}) % 7")
    list(GET filters_weekdays ${weekday} weekday)
    list(GET filters_months ${index} month_name)
    string(APPEND filters_debian_changelog "${filters_entry_end}"
           "${FILTERS_PACKAGE_NAME} (${version}) unstable<semicolon> urgency=medium\n\n")
    set(filters_entry_end "\n -- ${FILTERS_PACKAGE_MAINTAINER}  ${weekday}, ${CMAKE_MATCH_4} ${month_name} ${year} 12:00:00 +0000\n\n")
    string(APPEND filters_rpm_changelog
           "* ${weekday} ${month_name} ${CMAKE_MATCH_4} ${year} ${FILTERS_PACKAGE_MAINTAINER} - ${version}-1\n")
  elseif(filters_entry_end STREQUAL "" OR line STREQUAL "")
    # The text above the first entry, and the blank lines.
  elseif(line MATCHES "^- (.*)$")
    string(APPEND filters_debian_changelog "  * ${CMAKE_MATCH_1}\n")
    string(APPEND filters_rpm_changelog "- ${CMAKE_MATCH_1}\n")
  elseif(line MATCHES "^  (.*)$")
    string(APPEND filters_debian_changelog "    ${CMAKE_MATCH_1}\n")
    string(APPEND filters_rpm_changelog "  ${CMAKE_MATCH_1}\n")
  else()
    message(FATAL_ERROR "NEWS.md: an entry is a list of items, not '${line}'")
  endif()
endforeach()
if(FILTERS_RELEASE_DATE STREQUAL "")
  message(FATAL_ERROR "NEWS.md has no entry '## VERSION (YYYY-MM-DD)'")
endif()
string(APPEND filters_debian_changelog "${filters_entry_end}")
string(REGEX REPLACE "\n+$" "\n" filters_debian_changelog "${filters_debian_changelog}")
# rpm would expand a % in the changelog.
string(REPLACE "%" "%%" filters_rpm_changelog "${filters_rpm_changelog}")
foreach(changelog IN ITEMS filters_debian_changelog filters_rpm_changelog)
  string(REPLACE "<semicolon>" ";" ${changelog} "${${changelog}}")
endforeach()
file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/debian/changelog CONTENT "${filters_debian_changelog}" @ONLY)
file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/rpm/changelog CONTENT "${filters_rpm_changelog}" @ONLY)

# The manual pages carry the project's version and the release date.
set(FILTERS_MAN_PAGES)
foreach(program IN LISTS FILTERS_PROGRAMS)
  configure_file(${PROJECT_SOURCE_DIR}/man/${program}.1.in ${PROJECT_BINARY_DIR}/man/${program}.1 @ONLY)
  list(APPEND FILTERS_MAN_PAGES ${PROJECT_BINARY_DIR}/man/${program}.1)
endforeach()

if(WIN32)
  # Each program's version resource; its description is the NAME line of its
  # manual page.
  enable_language(RC)
  set(filters_version_numbers ${PROJECT_VERSION_MAJOR},${PROJECT_VERSION_MINOR})
  foreach(part IN ITEMS PATCH TWEAK)
    if(PROJECT_VERSION_${part} STREQUAL "")
      string(APPEND filters_version_numbers ",0")
    else()
      string(APPEND filters_version_numbers ",${PROJECT_VERSION_${part}}")
    endif()
  endforeach()
  foreach(program IN LISTS FILTERS_PROGRAMS)
    file(STRINGS ${PROJECT_SOURCE_DIR}/man/${program}.1.in filters_summary REGEX "^${program} \\\\- " LIMIT_COUNT 1)
    string(REGEX REPLACE "^${program} \\\\- " "" filters_summary "${filters_summary}")
    configure_file(${PROJECT_SOURCE_DIR}/cmake/version.rc.in ${PROJECT_BINARY_DIR}/${program}.rc @ONLY)
    target_sources(${program} PRIVATE ${PROJECT_BINARY_DIR}/${program}.rc)
  endforeach()

  # Everything in one folder, the programs beside their documents; the pages
  # as plain text with CR LF, for Notepad.
  set(filters_bin_destination .)
  set(filters_doc_destination .)
  find_program(FILTERS_GROFF groff)
  set(filters_documents)
  if(FILTERS_GROFF)
    foreach(page IN LISTS FILTERS_MAN_PAGES)
      get_filename_component(program ${page} NAME_WE)
      set(text ${PROJECT_BINARY_DIR}/doc/${program}.txt)
      add_custom_command(OUTPUT ${text}
        COMMAND ${CMAKE_COMMAND} -DGROFF=${FILTERS_GROFF} -DPAGE=${page} -DTEXT=${text}
                -P ${PROJECT_SOURCE_DIR}/cmake/render_page.cmake
        DEPENDS ${page} ${PROJECT_SOURCE_DIR}/cmake/render_page.cmake VERBATIM)
      list(APPEND filters_documents ${text})
    endforeach()
    add_custom_target(manual_text ALL DEPENDS ${filters_documents})
  else()
    message(WARNING "groff not found: the Windows package will have no manual pages")
  endif()
  configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/README.txt.in ${PROJECT_BINARY_DIR}/doc/README.txt
                 @ONLY NEWLINE_STYLE CRLF)
  configure_file(${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_BINARY_DIR}/doc/LICENSE.txt @ONLY NEWLINE_STYLE CRLF)
  install(FILES ${PROJECT_BINARY_DIR}/doc/README.txt ${filters_documents} DESTINATION . COMPONENT docs)
  install(FILES ${PROJECT_BINARY_DIR}/doc/LICENSE.txt DESTINATION . COMPONENT license)
else()
  set(filters_bin_destination ${CMAKE_INSTALL_BINDIR})
  # Debian wants manual pages compressed by gzip -9n: the best ratio, and no
  # name or time stamp that would make two builds differ.
  find_program(FILTERS_GZIP gzip)
  if(FILTERS_GZIP)
    set(filters_installed_pages)
    foreach(page IN LISTS FILTERS_MAN_PAGES)
      add_custom_command(OUTPUT ${page}.gz COMMAND ${FILTERS_GZIP} -9nkf ${page} DEPENDS ${page} VERBATIM)
      list(APPEND filters_installed_pages ${page}.gz)
    endforeach()
    add_custom_target(man_pages_gz ALL DEPENDS ${filters_installed_pages})
  else()
    set(filters_installed_pages ${FILTERS_MAN_PAGES})
  endif()
  install(FILES ${filters_installed_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT programs)

  set(filters_doc_destination ${CMAKE_INSTALL_DATAROOTDIR}/doc/${FILTERS_PACKAGE_NAME})
  # The README links the pages of docs/ and NEWS.md, so they go where it goes.
  file(GLOB filters_doc_pages ${PROJECT_SOURCE_DIR}/docs/*.md)
  install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/NEWS.md DESTINATION ${filters_doc_destination}
          COMPONENT docs)
  install(FILES ${filters_doc_pages} DESTINATION ${filters_doc_destination}/docs COMPONENT docs)
  install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${filters_doc_destination} COMPONENT license)
  # The tarball shows them at its top.
  install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/NEWS.md ${PROJECT_SOURCE_DIR}/LICENSE
          DESTINATION . COMPONENT archive EXCLUDE_FROM_ALL)
  install(FILES ${filters_doc_pages} DESTINATION docs COMPONENT archive EXCLUDE_FROM_ALL)

  # Debian's own: the licence in its machine-readable form, and the changelog.
  string(REGEX REPLACE "\n\n" "\n.\n" FILTERS_LICENSE_TEXT "${filters_license}")
  string(REGEX REPLACE "\n" "\n " FILTERS_LICENSE_TEXT " ${FILTERS_LICENSE_TEXT}")
  configure_file(${PROJECT_SOURCE_DIR}/packaging/debian/copyright.in ${PROJECT_BINARY_DIR}/debian/copyright @ONLY)
  if(FILTERS_GZIP)
    add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/debian/changelog.gz
      COMMAND ${FILTERS_GZIP} -9nkf ${PROJECT_BINARY_DIR}/debian/changelog
      DEPENDS ${PROJECT_BINARY_DIR}/debian/changelog VERBATIM)
    add_custom_target(debian_changelog ALL DEPENDS ${PROJECT_BINARY_DIR}/debian/changelog.gz)
    install(FILES ${PROJECT_BINARY_DIR}/debian/copyright ${PROJECT_BINARY_DIR}/debian/changelog.gz
            DESTINATION ${filters_doc_destination} COMPONENT debian EXCLUDE_FROM_ALL)
  endif()
endif()
install(TARGETS ${FILTERS_PROGRAMS} RUNTIME DESTINATION ${filters_bin_destination} COMPONENT programs)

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

# Which installed files go into which kind of package. Each package is made of
# one component install of all its components together.
set(CPACK_FILTERS_COMPONENTS_DEB programs docs debian) # the licence is in Debian's copyright
set(CPACK_FILTERS_COMPONENTS_RPM programs docs license)
set(CPACK_FILTERS_COMPONENTS_ZIP programs docs license)
set(CPACK_FILTERS_COMPONENTS_TGZ programs archive) # README.md and LICENSE at its top
foreach(generator IN ITEMS DEB RPM ARCHIVE)
  set(CPACK_${generator}_COMPONENT_INSTALL ON)
endforeach()
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
# CPack reads the list for the generator at hand from here.
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/package_contents.cmake)

# The target's processor names the packages, not the build machine's: CPack
# would ask dpkg and uname here.
if(NOT WIN32)
  set(CPACK_SYSTEM_NAME ${CMAKE_SYSTEM_NAME}-${CMAKE_SYSTEM_PROCESSOR})
  set(CPACK_RPM_PACKAGE_ARCHITECTURE ${CMAKE_SYSTEM_PROCESSOR})
  find_program(FILTERS_DPKG_ARCHITECTURE dpkg-architecture)
  if(FILTERS_DPKG_ARCHITECTURE AND CMAKE_LIBRARY_ARCHITECTURE)
    execute_process(COMMAND ${FILTERS_DPKG_ARCHITECTURE} -t ${CMAKE_LIBRARY_ARCHITECTURE} -qDEB_HOST_ARCH
                    OUTPUT_VARIABLE CPACK_DEBIAN_PACKAGE_ARCHITECTURE OUTPUT_STRIP_TRAILING_WHITESPACE
                    ERROR_QUIET)
  endif()
  if(NOT CPACK_DEBIAN_PACKAGE_ARCHITECTURE AND CMAKE_CROSSCOMPILING AND NOT FILTERS_STATIC)
    message(WARNING "No Debian name for ${CMAKE_LIBRARY_ARCHITECTURE} (dpkg-architecture from dpkg-dev): "
                    "the .deb would be labelled for the build machine")
  endif()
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
# CPack always writes a Group line; this is the value rpmbuild itself gives a
# package without one, so the header is that of a package without Group.
set(CPACK_RPM_PACKAGE_GROUP Unspecified)
set(CPACK_RPM_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_RPM_CHANGELOG_FILE ${PROJECT_BINARY_DIR}/rpm/changelog)
set(CPACK_RPM_USER_FILELIST "%license /usr/${filters_doc_destination}/LICENSE")
# These belong to the system's own packages.
set(CPACK_RPM_EXCLUDE_FROM_AUTO_FILELIST_ADDITION /usr/share/man /usr/share/man/man1)
# The packager, as in the .deb; and under SOURCE_DATE_EPOCH, the same RPM from
# every build: its build time and its files' times that date, no host name.
set(CPACK_RPM_SPEC_MORE_DEFINE "%define packager ${FILTERS_PACKAGE_MAINTAINER}
%define _buildhost reproducible
%define use_source_date_epoch_as_buildtime 1
%define clamp_mtime_to_source_date_epoch 1")

if(WIN32)
  set(CPACK_GENERATOR ZIP)
elseif(FILTERS_STATIC)
  set(CPACK_GENERATOR TGZ)
else()
  set(CPACK_GENERATOR DEB RPM)
endif()
if(CPACK_GENERATOR MATCHES "ZIP|TGZ")
  # An archive unpacks into a folder of its own name (the Debian and RPM
  # generators would nest the whole tree in it).
  set(CPACK_COMPONENT_INCLUDE_TOPLEVEL_DIRECTORY ON)
endif()
# The source release is the tracked files, made by the source_release target
# below; CPack's own would take whatever lies in the folder.
set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_IGNORE_FILES "/\\\\.git/" "/build/")
# Kept for the checks: CPack leaves its source settings in these.
set(FILTERS_PACKAGE_GENERATORS ${CPACK_GENERATOR})
include(CPack)
# CPack's name for the TGZ and the ZIP.
set(FILTERS_ARCHIVE_NAME ${CPACK_PACKAGE_NAME}-${CPACK_PACKAGE_VERSION}-${CPACK_SYSTEM_NAME})

# build/source/byte-filters-VERSION.tar.gz and its SHA256SUMS, from git.
find_package(Git QUIET)
if(GIT_EXECUTABLE AND EXISTS ${PROJECT_SOURCE_DIR}/.git)
  set(FILTERS_SOURCE_NAME ${FILTERS_PACKAGE_NAME}-${PROJECT_VERSION})
  add_custom_target(source_release
    COMMAND ${CMAKE_COMMAND} -DGIT=${GIT_EXECUTABLE} -DSOURCE=${PROJECT_SOURCE_DIR}
            -DOUTPUT=${PROJECT_BINARY_DIR} -DNAME=${FILTERS_SOURCE_NAME}
            -P ${PROJECT_SOURCE_DIR}/cmake/source_release.cmake
    VERBATIM)
endif()

# The packages' own checks, run after cpack (the package workflows do both).
option(FILTERS_PACKAGE_CHECKS "Test the packages that cpack makes in this build" OFF)
option(FILTERS_SOURCE_CHECKS "Test the source release that the source_release target makes" OFF)
if(FILTERS_PACKAGE_CHECKS OR FILTERS_SOURCE_CHECKS)
  enable_testing()
  include(${PROJECT_SOURCE_DIR}/tests/package_tests.cmake)
endif()
