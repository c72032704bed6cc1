# Read by CPack before each generator runs: that kind of package's components,
# as cmake/packaging.cmake lists them.
if(DEFINED CPACK_FILTERS_COMPONENTS_${CPACK_GENERATOR})
  set(CPACK_COMPONENTS_ALL ${CPACK_FILTERS_COMPONENTS_${CPACK_GENERATOR}})
endif()
