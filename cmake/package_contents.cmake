# Read by CPack before each generator runs: which installed files go into
# which kind of package. A package made of one install does not look at its
# list of components, so each component is installed as a project of its own.
if(CPACK_GENERATOR STREQUAL "DEB")
  # The licence is in Debian's copyright file.
  set(filter_components programs docs debian)
elseif(CPACK_GENERATOR STREQUAL "RPM")
  set(filter_components programs docs license)
elseif(CPACK_SYSTEM_NAME MATCHES "^win")
  set(filter_components programs docs license)
else()
  # An archive to unpack anywhere shows README.md and LICENSE at its top.
  set(filter_components programs archive)
endif()
list(GET CPACK_INSTALL_CMAKE_PROJECTS 0 filter_build)
list(GET CPACK_INSTALL_CMAKE_PROJECTS 1 filter_project)
set(CPACK_INSTALL_CMAKE_PROJECTS)
foreach(component IN LISTS filter_components)
  list(APPEND CPACK_INSTALL_CMAKE_PROJECTS ${filter_build} ${filter_project} ${component} /)
endforeach()
