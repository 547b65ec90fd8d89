# Run by CTest (through a test include file, see velmora_add_test_suites in
# Velmora.cmake): lists a GoogleTest program's cases and registers one CTest
# test per test suite, running that suite's cases in one process.
#
# One process per suite rather than per case: starting a test process (loading
# Qt and its hundred libraries, the first widget's fonts and style) costs
# about 0.3 s of CPU, 0.8 s under the sanitizers, which across the whole suite
# was more than half of its CPU time. The cases of a suite still run in the
# order GoogleTest gives them, and a failing case is named in the output.
#
# A value-parameterised suite instantiated as "Apart" (INSTANTIATE_TEST_SUITE_P
# (Apart, ...)) is the exception: each of its cases is a CTest test of its own,
# so one long walk split by its parameter runs on several cores at once instead
# of ending the run alone.
#
# A suite whose every case skipped (GTEST_SKIP: a tool, a privilege or a
# network the machine lacks, or cases that run only as another test's child)
# is reported by CTest as skipped, not passed: the program ends with this code
# then (TestMain.cpp) when CTest asks for it.
#
# Expects TEST_EXECUTABLE, CTEST_FILE, TEST_PROPERTIES (property/value pairs),
# SECONDS_PER_CASE and MAX_SECONDS.
set(SKIPPED_EXIT_CODE 77)
function(velmora_write_suite_tests)
  execute_process(
    COMMAND "${TEST_EXECUTABLE}" --gtest_list_tests
    TIMEOUT 60
    OUTPUT_VARIABLE listing
    ERROR_VARIABLE errors
    RESULT_VARIABLE status)
  get_filename_component(program "${TEST_EXECUTABLE}" NAME)
  set(script "")
  if(NOT status EQUAL 0)
    # Registered so the run fails and says which program could not list its
    # cases, instead of silently running nothing of it.
    string(APPEND script
      "add_test([==[${program}.cannot_list_its_tests]==] [==[${TEST_EXECUTABLE}]==] --gtest_list_tests)\n")
    file(WRITE "${CTEST_FILE}" "${script}")
    return()
  endif()

  # Suite lines start in column 0 and end with "." (a typed suite adds a
  # "# TypeParam" comment); case lines are indented (a value-parameterised
  # case adds a "# GetParam()" comment).
  string(REPLACE ";" "\\;" listing "${listing}")
  string(REPLACE "\n" ";" lines "${listing}")
  set(suites "")
  set(suite "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^([^ #][^ ]*)\\.( .*)?$")
      set(suite "${CMAKE_MATCH_1}")
      list(APPEND suites "${suite}")
      set(enabled_${suite} 0)
      set(cases_${suite} 0)
    elseif(line MATCHES "^  ([^ ]+)" AND NOT suite STREQUAL "")
      set(case "${CMAKE_MATCH_1}")
      math(EXPR cases_${suite} "${cases_${suite}} + 1")
      list(APPEND case_names_${suite} "${case}")
      if(NOT suite MATCHES "(^|/)DISABLED_" AND NOT case MATCHES "^DISABLED_")
        math(EXPR enabled_${suite} "${enabled_${suite}} + 1")
      endif()
    endif()
  endforeach()

  set(entries "")
  foreach(suite IN LISTS suites)
    if(suite MATCHES "^Apart/")
      foreach(case IN LISTS case_names_${suite})
        list(APPEND entries "${suite}.${case}")
        set(filter_${suite}.${case} "${suite}.${case}")
        set(enabled_${suite}.${case} 1)
        if(case MATCHES "^DISABLED_")
          set(enabled_${suite}.${case} 0)
        endif()
        set(cases_${suite}.${case} 1)
      endforeach()
    else()
      list(APPEND entries "${suite}")
      set(filter_${suite} "${suite}.*")
    endif()
  endforeach()
  set(suites ${entries})

  foreach(suite IN LISTS suites)
    set(timeout 0)
    math(EXPR timeout "${SECONDS_PER_CASE} * ${cases_${suite}}")
    if(timeout GREATER MAX_SECONDS)
      set(timeout ${MAX_SECONDS})
    endif()
    string(APPEND script
      "add_test([==[${suite}]==] [==[${TEST_EXECUTABLE}]==] [==[--gtest_filter=${filter_${suite}}]==]"
      " [==[--exit-code-when-all-skipped=${SKIPPED_EXIT_CODE}]==])\n"
      "set_tests_properties([==[${suite}]==] PROPERTIES TIMEOUT ${timeout}"
      " SKIP_RETURN_CODE ${SKIPPED_EXIT_CODE}")
    set(pairs ${TEST_PROPERTIES})
    while(pairs)
      list(POP_FRONT pairs name value)
      string(APPEND script " ${name} [==[${value}]==]")
    endwhile()
    if(enabled_${suite} EQUAL 0)
      string(APPEND script " DISABLED TRUE")
    endif()
    string(APPEND script ")\n")
  endforeach()
  file(WRITE "${CTEST_FILE}" "${script}")
endfunction()
