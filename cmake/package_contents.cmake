# Read by CPack before each generator runs: which installed files go into
# which kind of package.
if(CPACK_GENERATOR STREQUAL "DEB")
  # The licence is in Debian's copyright file.
  set(CPACK_COMPONENTS_ALL programs docs debian)
elseif(CPACK_GENERATOR STREQUAL "RPM")
  set(CPACK_COMPONENTS_ALL programs docs license)
elseif(NOT CPACK_SYSTEM_NAME MATCHES "^win")
  # An archive to unpack anywhere shows README.md and LICENSE at its top.
  set(CPACK_COMPONENTS_ALL programs archive)
endif()
