# Read by CPack before each generator runs.

# That kind of package's components, as cmake/packaging.cmake lists them.
if(DEFINED CPACK_FILTERS_COMPONENTS_${CPACK_GENERATOR})
  set(CPACK_COMPONENTS_ALL ${CPACK_FILTERS_COMPONENTS_${CPACK_GENERATOR}})
endif()
# An archive unpacks into a folder of its own name; a .deb or an RPM holds
# the tree from /.
if(CPACK_GENERATOR MATCHES "^(ZIP|TGZ)$")
  set(CPACK_COMPONENT_INCLUDE_TOPLEVEL_DIRECTORY ON)
else()
  set(CPACK_COMPONENT_INCLUDE_TOPLEVEL_DIRECTORY OFF)
endif()
if(CPACK_GENERATOR MATCHES "^(DEB|RPM)$" AND NOT CPACK_FILTERS_SYSTEM_PACKAGES)
  message(FATAL_ERROR "A ${CPACK_GENERATOR} package holds programs linked dynamically for Linux; "
                      "this build's are static or for Windows. Configure a build folder without "
                      "-DFILTERS_STATIC=ON (the package preset) for it.")
endif()
if(CPACK_GENERATOR STREQUAL "TGZ" AND NOT CPACK_FILTERS_STATIC_PROGRAMS)
  message(FATAL_ERROR "The tarball holds static programs, for any Linux of their processor; this build's "
                      "are linked dynamically. Make it with the tarball preset, where static linking is "
                      "available.")
endif()

# The same packages from every build of a commit: their files' times are the
# commit's, or the release date's in NEWS.md where there is no git.
if("$ENV{SOURCE_DATE_EPOCH}" STREQUAL "")
  set(epoch ${CPACK_FILTERS_RELEASE_EPOCH})
  if(CPACK_FILTERS_GIT)
    execute_process(COMMAND ${CPACK_FILTERS_GIT} -C ${CPACK_FILTERS_SOURCE_DIR} log -1 --format=%ct
                    OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  endif()
  set(ENV{SOURCE_DATE_EPOCH} ${epoch})
endif()
