# What is installed beside the programs, and the packages made of it:
# `cpack -G TGZ` in a static build, DEB and RPM in a dynamic one (the package
# preset, or a plain configure), ZIP in the Windows one. Each names the
# target's processor, whatever machine builds it.

# LICENSE, read once: its copyright line for the pages, the packages and the
# Windows resources, its text for Debian's copyright file.
file(READ ${PROJECT_SOURCE_DIR}/LICENSE filters_license)
if(NOT filters_license MATCHES "^[^\n]+\n\nCopyright \\(c\\) ([^\n]+)\n\n(.*[^\n])\n*$")
  message(FATAL_ERROR "LICENSE: no title, copyright line and text")
endif()
set(FILTERS_COPYRIGHT "${CMAKE_MATCH_1}")
set(filters_license "${CMAKE_MATCH_2}")
string(REGEX REPLACE "^[0-9, -]+ " "" FILTERS_AUTHORS "${FILTERS_COPYRIGHT}")
# Where the licence's text is, for the texts that go where no package carries
# LICENSE.
set(FILTERS_LICENSE_URL https://spdx.org/licenses/MIT.html)

# Placeholders for whoever publishes the packages.
set(FILTERS_PACKAGE_MAINTAINER "Filters developers <filters@example.org>"
    CACHE STRING "Maintainer of the Debian package and packager of the RPM")
set(FILTERS_HOMEPAGE "https://example.org/byte-filters" CACHE STRING "Homepage field of the packages")
# No placeholder here: --help and the pages name a place for bugs only where
# the build is told one.
set(FILTERS_BUG_REPORTS "" CACHE STRING "Where --help and the manual pages send bug reports (a URL); none if empty")

include(${PROJECT_SOURCE_DIR}/cmake/changelog.cmake)

# The manual pages carry the project's version and the release date, and
# the documents' folder: a relative CMAKE_INSTALL_DOCDIR as it lies beside
# each prefix's bin, an absolute one as it is.
function(filters_configure_pages folder)
  set(FILTERS_DOCDIR_IS_ABSOLUTE 0)
  if(IS_ABSOLUTE "${CMAKE_INSTALL_DOCDIR}")
    set(FILTERS_DOCDIR_IS_ABSOLUTE 1)
  endif()
  foreach(program IN LISTS FILTERS_PROGRAMS)
    configure_file(${PROJECT_SOURCE_DIR}/man/${program}.1.in ${folder}/${program}.1 @ONLY)
  endforeach()
endfunction()
filters_configure_pages(${PROJECT_BINARY_DIR}/man)
set(FILTERS_MAN_PAGES)
foreach(program IN LISTS FILTERS_PROGRAMS)
  list(APPEND FILTERS_MAN_PAGES ${PROJECT_BINARY_DIR}/man/${program}.1)
endforeach()

# gzip -9n makes the manual pages, Debian's changelog and the source release
# the same from every build: no stored name or time.
find_program(FILTERS_GZIP gzip)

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
  # The README of each ZIP says which Windows its programs run on.
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(FILTERS_WINDOWS_TITLE "${FILTERS_PACKAGE_NAME} ${PROJECT_VERSION} for 64-bit Windows")
    set(FILTERS_WINDOWS_RUNS_ON "These 64-bit programs run on 64-bit Windows only.")
  else()
    set(FILTERS_WINDOWS_TITLE "${FILTERS_PACKAGE_NAME} ${PROJECT_VERSION} for Windows")
    set(FILTERS_WINDOWS_RUNS_ON "These 32-bit programs run on 32-bit and 64-bit Windows.")
  endif()
  string(LENGTH "${FILTERS_WINDOWS_TITLE}" filters_title_length)
  string(REPEAT "=" ${filters_title_length} FILTERS_WINDOWS_TITLE_LINE)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/README.txt.in ${PROJECT_BINARY_DIR}/doc/README.txt
                 @ONLY NEWLINE_STYLE CRLF)
  configure_file(${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_BINARY_DIR}/doc/LICENSE.txt @ONLY NEWLINE_STYLE CRLF)
  install(FILES ${PROJECT_BINARY_DIR}/doc/README.txt ${filters_documents} DESTINATION . COMPONENT docs)
  install(FILES ${PROJECT_BINARY_DIR}/doc/LICENSE.txt DESTINATION . COMPONENT license)
else()
  set(filters_bin_destination ${CMAKE_INSTALL_BINDIR})
  # Debian wants manual pages compressed, by gzip -9.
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

  # The README links the pages of docs/ and NEWS.md, and the pages the
  # pictures they show, so they all go where it goes.
  file(GLOB filters_doc_files ${PROJECT_SOURCE_DIR}/docs/*.md ${PROJECT_SOURCE_DIR}/docs/*.svg)
  install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/NEWS.md DESTINATION ${CMAKE_INSTALL_DOCDIR}
          COMPONENT docs)
  install(FILES ${filters_doc_files} DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs COMPONENT docs)
  # LICENSE goes only into a package, once, where its kind keeps licences:
  # Debian's copyright file, the RPM's %license, the same place in the
  # tarball. A distribution's own build, which installs with cmake --install,
  # puts it there itself, and would find a copy anywhere else one too many.
  set(filters_license_destination ${CMAKE_INSTALL_DATAROOTDIR}/licenses/${PROJECT_NAME})
  install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${filters_license_destination} COMPONENT license
          EXCLUDE_FROM_ALL)

  # Debian's own: the licence in its machine-readable form, the changelog,
  # and lintian's one false alarm.
  string(REGEX REPLACE "\n\n" "\n.\n" FILTERS_LICENSE_TEXT "${filters_license}")
  string(REGEX REPLACE "\n" "\n " FILTERS_LICENSE_TEXT " ${FILTERS_LICENSE_TEXT}")
  configure_file(${PROJECT_SOURCE_DIR}/packaging/debian/copyright.in ${PROJECT_BINARY_DIR}/debian/copyright @ONLY)
  if(FILTERS_GZIP)
    add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/debian/changelog.gz
      COMMAND ${FILTERS_GZIP} -9nkf ${PROJECT_BINARY_DIR}/debian/changelog
      DEPENDS ${PROJECT_BINARY_DIR}/debian/changelog VERBATIM)
    add_custom_target(debian_changelog ALL DEPENDS ${PROJECT_BINARY_DIR}/debian/changelog.gz)
    install(FILES ${PROJECT_BINARY_DIR}/debian/copyright ${PROJECT_BINARY_DIR}/debian/changelog.gz
            DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT debian EXCLUDE_FROM_ALL)
  endif()
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/debian/lintian-overrides
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides RENAME ${PROJECT_NAME}
          COMPONENT debian EXCLUDE_FROM_ALL)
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
# The tarball is the RPM's tree, so that its bin/ and share/ copied anywhere
# take the documents and the licence with them.
set(CPACK_FILTERS_COMPONENTS_TGZ programs docs license)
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
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${FILTERS_DEBIAN_ARCHITECTURE})
  if(NOT CPACK_DEBIAN_PACKAGE_ARCHITECTURE AND CMAKE_CROSSCOMPILING AND NOT FILTERS_STATIC_LINK)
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
set(CPACK_RPM_USER_FILELIST "%license /usr/${filters_license_destination}/LICENSE")
# These belong to the system's own packages.
set(CPACK_RPM_EXCLUDE_FROM_AUTO_FILELIST_ADDITION /usr/${CMAKE_INSTALL_MANDIR} /usr/${CMAKE_INSTALL_MANDIR}/man1
    /usr/${CMAKE_INSTALL_DATAROOTDIR}/licenses)
# The packager, as in the .deb; and the same RPM from every build: its build
# time and its files' times SOURCE_DATE_EPOCH (package_contents.cmake sets
# it), no host name.
set(CPACK_RPM_SPEC_MORE_DEFINE "%define packager ${FILTERS_PACKAGE_MAINTAINER}
%define _buildhost reproducible
%define use_source_date_epoch_as_buildtime 1
%define clamp_mtime_to_source_date_epoch 1")

# What `cpack` makes with no -G. A .deb or an RPM holds only programs that
# use the system's C library, the tarball only static ones;
# package_contents.cmake refuses the others.
if(WIN32)
  set(CPACK_GENERATOR ZIP)
elseif(FILTERS_STATIC_LINK)
  set(CPACK_GENERATOR TGZ)
  set(CPACK_FILTERS_STATIC_PROGRAMS ON)
else()
  set(CPACK_GENERATOR DEB RPM)
  set(CPACK_FILTERS_SYSTEM_PACKAGES ON)
endif()
set(FILTERS_PACKAGE_GENERATORS ${CPACK_GENERATOR})
# Where no SOURCE_DATE_EPOCH is set, the packages take their time from the
# commit, or from NEWS.md where there is no git.
find_package(Git QUIET)
if(GIT_EXECUTABLE AND EXISTS ${PROJECT_SOURCE_DIR}/.git)
  set(CPACK_FILTERS_GIT ${GIT_EXECUTABLE})
endif()
set(CPACK_FILTERS_SOURCE_DIR ${PROJECT_SOURCE_DIR})
set(CPACK_FILTERS_RELEASE_EPOCH ${FILTERS_RELEASE_EPOCH})
include(CPack)
# CPack's name for the TGZ and the ZIP.
set(FILTERS_ARCHIVE_NAME ${CPACK_PACKAGE_NAME}-${CPACK_PACKAGE_VERSION}-${CPACK_SYSTEM_NAME})

# build/source/byte-filters-VERSION.tar.gz and its SHA256SUMS, from git.
if(CPACK_FILTERS_GIT AND FILTERS_GZIP)
  set(FILTERS_SOURCE_NAME ${FILTERS_PACKAGE_NAME}-${PROJECT_VERSION})
  add_custom_target(source_release
    COMMAND ${CMAKE_COMMAND} -DGIT=${GIT_EXECUTABLE} -DGZIP=${FILTERS_GZIP} -DSOURCE=${PROJECT_SOURCE_DIR}
            -DOUTPUT=${PROJECT_BINARY_DIR} -DNAME=${FILTERS_SOURCE_NAME}
            -P ${PROJECT_SOURCE_DIR}/cmake/source_release.cmake
    VERBATIM)
endif()

# The packages' own checks, run after cpack (the package workflows do both).
option(FILTERS_PACKAGE_CHECKS "Test the packages that cpack makes in this build" OFF)
option(FILTERS_SOURCE_CHECKS "Test the source release that the source_release target makes" OFF)
if(FILTERS_PACKAGE_CHECKS OR FILTERS_SOURCE_CHECKS)
  include(${PROJECT_SOURCE_DIR}/tests/package_tests.cmake)
endif()
