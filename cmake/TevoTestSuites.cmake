# Run by ctest (through a test folder's include file): one test per GoogleTest suite of a test
# executable, running `<exe> --gtest_filter=<Suite>.*`. A failing case is named in the test's
# output ("[  FAILED  ] Suite.Case"). The suite names are kept until the executable is rebuilt.
if(NOT EXISTS "${TEVO_SUITES_EXE}")
  add_test("${TEVO_SUITES_TARGET}_NOT_BUILT" "${TEVO_SUITES_TARGET}_NOT_BUILT")
  return()
endif()

if(NOT EXISTS "${TEVO_SUITES_CACHE}" OR "${TEVO_SUITES_EXE}" IS_NEWER_THAN "${TEVO_SUITES_CACHE}")
  execute_process(
    COMMAND "${TEVO_SUITES_EXE}" --gtest_list_tests
    WORKING_DIRECTORY "${TEVO_SUITES_DIR}"
    OUTPUT_VARIABLE _out ERROR_VARIABLE _err RESULT_VARIABLE _rc TIMEOUT 60)
  if(NOT _rc EQUAL 0)
    message(FATAL_ERROR "${TEVO_SUITES_EXE} --gtest_list_tests failed (${_rc}):\n${_out}\n${_err}")
  endif()
  string(REPLACE ";" "" _out "${_out}")
  string(REPLACE "\n" ";" _lines "${_out}")
  set(_suites "")
  foreach(_line IN LISTS _lines)
    # Suite lines start in the first column ("Suite." or "Prefix/Suite.  # TypeParam = ...").
    if(_line MATCHES "^([A-Za-z_][A-Za-z0-9_/]*)\\.")
      set(_suite "${CMAKE_MATCH_1}")
      if(NOT _suite MATCHES "^DISABLED_")
        list(APPEND _suites "${_suite}")
      endif()
    endif()
  endforeach()
  if(NOT _suites)
    message(FATAL_ERROR "${TEVO_SUITES_EXE} lists no test suites:\n${_out}")
  endif()
  file(WRITE "${TEVO_SUITES_CACHE}" "set(TEVO_SUITES [==[${_suites}]==])\n")
endif()

include("${TEVO_SUITES_CACHE}")
foreach(_suite IN LISTS TEVO_SUITES)
  add_test("${_suite}" "${TEVO_SUITES_EXE}" "--gtest_filter=${_suite}.*")
  set_tests_properties("${_suite}" PROPERTIES
    WORKING_DIRECTORY "${TEVO_SUITES_DIR}"
    ENVIRONMENT "${TEVO_SUITES_ENV}"
    LABELS "${TEVO_SUITES_LABELS}")
endforeach()
