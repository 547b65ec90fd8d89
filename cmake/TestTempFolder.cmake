# The test suite's temporary folder (VELMORA_TEST_TMPDIR), around one run:
#   cmake -D MODE=setup -D FOLDER=<folder> -P TestTempFolder.cmake
#     empties it (what an interrupted earlier run left is not this run's);
#   cmake -D MODE=check -D FOLDER=<folder> -P TestTempFolder.cmake
#     fails, naming them, when the run left anything in it; removes it either way.
if(NOT FOLDER)
  message(FATAL_ERROR "TestTempFolder.cmake: FOLDER is not set")
endif()

if(MODE STREQUAL "setup")
  file(REMOVE_RECURSE "${FOLDER}")
  file(MAKE_DIRECTORY "${FOLDER}")
  return()
endif()

if(NOT MODE STREQUAL "check")
  message(FATAL_ERROR "TestTempFolder.cmake: MODE must be setup or check")
endif()

file(GLOB left LIST_DIRECTORIES true "${FOLDER}/*" "${FOLDER}/.*")
list(FILTER left EXCLUDE REGEX "/\\.\\.?$")
if(NOT left)
  file(REMOVE_RECURSE "${FOLDER}")
  message(STATUS "The test run left nothing in ${FOLDER}")
  return()
endif()
list(SORT left)
set(report "")
foreach(entry IN LISTS left)
  string(APPEND report "  ${entry}\n")
  if(IS_DIRECTORY "${entry}")
    # A few of what it holds, to tell which test made it.
    file(GLOB_RECURSE inside LIST_DIRECTORIES false RELATIVE "${entry}" "${entry}/*")
    list(SORT inside)
    list(SUBLIST inside 0 8 inside)
    foreach(item IN LISTS inside)
      string(APPEND report "      ${item}\n")
    endforeach()
  endif()
endforeach()
list(LENGTH left count)
file(REMOVE_RECURSE "${FOLDER}")
message(FATAL_ERROR "The test run left ${count} entries in its temporary folder ${FOLDER} "
                    "(every test removes what it made there; removed now):\n${report}")
