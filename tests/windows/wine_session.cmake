# filters_wine_session(TEST...): the tests run under wine in a prefix of the
# build's own, with one wineserver for them all, which wine-session starts
# before the first and stops after the last.
set(filters_wine_env WINEPREFIX=${PROJECT_BINARY_DIR}/wine WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml=)
function(filters_wine_session)
  get_property(started DIRECTORY PROPERTY FILTERS_WINE_SESSION)
  if(NOT started)
    set_property(DIRECTORY PROPERTY FILTERS_WINE_SESSION ON)
    add_test(NAME wine_start COMMAND ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/wine-session start)
    add_test(NAME wine_stop COMMAND ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/wine-session stop)
    # Making a new prefix takes wineboot 6 to 12 s on a quiet machine, more
    # than a tenth of a test's time.
    math(EXPR wine_start_timeout "5 * ${filters_test_timeout}")
    set_tests_properties(wine_start PROPERTIES FIXTURES_SETUP wine TIMEOUT ${wine_start_timeout})
    set_tests_properties(wine_stop PROPERTIES FIXTURES_CLEANUP wine)
    set_property(TEST wine_start wine_stop APPEND PROPERTY ENVIRONMENT ${filters_wine_env})
  endif()
  set_tests_properties(${ARGN} PROPERTIES FIXTURES_REQUIRED wine)
  set_property(TEST ${ARGN} APPEND PROPERTY ENVIRONMENT ${filters_wine_env})
endfunction()
