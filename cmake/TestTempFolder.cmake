# The test suite's temporary folder (VELMORA_TEST_TMPDIR), around one run:
#   cmake -D MODE=setup -D FOLDER=<folder> -P TestTempFolder.cmake
#     empties it (what an interrupted earlier run left is not this run's);
#   cmake -D MODE=check -D FOLDER=<folder> -P TestTempFolder.cmake
#     fails, naming them, when the run left anything in it; removes it either way.
# A process still running with its TMPDIR in the folder (a print service, a
# back end, a session bus a test started and did not stop) is left over too:
# setup stops an earlier run's, check fails naming them, and stops them.
if(NOT FOLDER)
  message(FATAL_ERROR "TestTempFolder.cmake: FOLDER is not set")
endif()

# The processes (one "<pid> <command line>" line each) whose TMPDIR is the
# folder or inside it: every test runs with TMPDIR set to it, and what a test
# starts inherits it. Polled for a few seconds, as a test's peers end with it
# (they are sent a signal when its process ends) only a moment later.
function(_velmora_leftover_processes out_var seconds)
  # The folder's name ends in a hash of a fixed length (Velmora.cmake): no
  # other build's folder name starts with it.
  set(script [=[
for file in $(grep -lszF -e "TMPDIR=$1" /proc/[0-9]*/environ); do
  pid=${file#/proc/}; pid=${pid%/environ}
  [ "$pid" = "$$" ] && continue
  command=$(tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null) || continue
  [ -n "$command" ] && echo "$pid $command"
done
]=])
  foreach(attempt RANGE ${seconds})
    execute_process(COMMAND sh -c "${script}" sh "${FOLDER}"
                    OUTPUT_VARIABLE found OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT found OR attempt EQUAL seconds)
      break()
    endif()
    execute_process(COMMAND ${CMAKE_COMMAND} -E sleep 1)
  endforeach()
  set(${out_var} "${found}" PARENT_SCOPE)
endfunction()

function(_velmora_stop_processes listing)
  string(REGEX MATCHALL "(^|\n)[0-9]+" pids "${listing}")
  string(REGEX REPLACE "\n" "" pids "${pids}")
  if(pids)
    # The shell's own kill: a minimal system may have no kill program.
    execute_process(COMMAND sh -c "kill -KILL \"$@\"" sh ${pids} ERROR_QUIET)
  endif()
endfunction()

if(MODE STREQUAL "setup")
  _velmora_leftover_processes(earlier 0)
  if(earlier)
    message(STATUS "Stopping what an earlier test run left running:\n${earlier}")
    _velmora_stop_processes("${earlier}")
  endif()
  file(REMOVE_RECURSE "${FOLDER}")
  file(MAKE_DIRECTORY "${FOLDER}")
  return()
endif()

if(NOT MODE STREQUAL "check")
  message(FATAL_ERROR "TestTempFolder.cmake: MODE must be setup or check")
endif()

_velmora_leftover_processes(running 5)
if(running)
  _velmora_stop_processes("${running}")
  string(REPLACE "\n" "\n  " running "  ${running}")
  # Their files go with the folder.
  file(REMOVE_RECURSE "${FOLDER}")
  message(FATAL_ERROR "The test run left processes running (every test stops what it "
                      "started; stopped now):\n${running}")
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
