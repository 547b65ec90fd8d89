# Shared build settings and the one way tests are added.

# The project's own code builds without a warning: any warning fails the build
# (in every build, so CI and a developer's build share their cached objects).
function(velmora_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-missing-field-initializers -Werror)
endfunction()

# Collects into out_var every target and library `target` links, directly or
# through the link interfaces of the targets it links.
function(_velmora_link_closure target out_var)
  set(seen "")
  set(queue ${target})
  while(queue)
    list(POP_FRONT queue current)
    if(current IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${current})
    if(NOT TARGET ${current})
      continue()
    endif()
    get_target_property(aliased ${current} ALIASED_TARGET)
    if(aliased)
      list(APPEND queue ${aliased})
    endif()
    set(links "")
    foreach(property LINK_LIBRARIES INTERFACE_LINK_LIBRARIES)
      get_target_property(values ${current} ${property})
      if(values)
        list(APPEND links ${values})
      endif()
    endforeach()
    foreach(link IN LISTS links)
      # $<LINK_ONLY:X> and similar wrappers still link X.
      string(REGEX REPLACE "^\\$<[A-Z_]+:(.*)>$" "\\1" link "${link}")
      if(link AND NOT link MATCHES "^\\$<")
        list(APPEND queue ${link})
      endif()
    endforeach()
  endwhile()
  set(${out_var} ${seen} PARENT_SCOPE)
endfunction()

# Stops the configuration when `target` links Qt Widgets, directly or through
# anything it links: services must stay usable without widgets. Checked once
# the whole project is configured, so links added later count too.
function(velmora_check_no_widgets target)
  # A deferred call reads its arguments when it runs: spell the name in now.
  cmake_language(EVAL CODE
    "cmake_language(DEFER DIRECTORY \"${CMAKE_SOURCE_DIR}\" CALL _velmora_check_no_widgets_now ${target})")
endfunction()

function(_velmora_check_no_widgets_now target)
  _velmora_link_closure(${target} closure)
  foreach(item IN LISTS closure)
    set(name ${item})
    if(TARGET ${item})
      get_target_property(aliased ${item} ALIASED_TARGET)
      if(aliased)
        set(name ${aliased})
      endif()
    endif()
    if(name MATCHES "^Qt6?::Widgets(Private)?$" OR name MATCHES "Qt6?Widgets")
      message(FATAL_ERROR "${target} links Qt Widgets (through ${item}); services must not use widgets.")
    endif()
  endforeach()
  message(STATUS "${target}: no Qt Widgets in its link interface")
endfunction()

# Builds the program `target` from the objects of `library` and of every
# project library it links, directly or through others, instead of linking
# those as shared libraries: the program then loads none of the project's own
# libraries when it starts (resolving and relocating some forty of them was a
# seventh of the terminal's start), while the tests keep linking the shared
# ones. Whole objects are linked, never archives, so every static initialiser
# (the embedded resources' registration among them) runs as it did when the
# library was loaded. The outside libraries the project's libraries link are
# linked as they were; `target`'s own sources see the project libraries'
# include folders and definitions. Done once the whole project is configured,
# so links added later count too.
function(velmora_program_from_objects target library)
  cmake_language(EVAL CODE
    "cmake_language(DEFER DIRECTORY \"${CMAKE_SOURCE_DIR}\" CALL _velmora_program_from_objects_now ${target} ${library})")
endfunction()

# Whether `item` is one of the project's own libraries (a target built here
# that compiles sources).
function(_velmora_own_library item out_var)
  set(own FALSE)
  if(TARGET ${item})
    get_target_property(imported ${item} IMPORTED)
    get_target_property(type ${item} TYPE)
    if(NOT imported AND type MATCHES "^(SHARED|STATIC|OBJECT|MODULE)_LIBRARY$")
      set(own TRUE)
    endif()
  endif()
  set(${out_var} ${own} PARENT_SCOPE)
endfunction()

function(_velmora_program_from_objects_now target library)
  _velmora_link_closure(${library} closure)
  set(own_libraries "")
  foreach(item IN LISTS closure)
    _velmora_own_library(${item} own)
    if(own)
      list(APPEND own_libraries ${item})
    endif()
  endforeach()
  set(outside "")
  foreach(own_library IN LISTS own_libraries)
    target_sources(${target} PRIVATE $<TARGET_OBJECTS:${own_library}>)
    target_include_directories(${target} PRIVATE
      $<TARGET_PROPERTY:${own_library},INTERFACE_INCLUDE_DIRECTORIES>)
    target_compile_definitions(${target} PRIVATE
      $<TARGET_PROPERTY:${own_library},INTERFACE_COMPILE_DEFINITIONS>)
    # Its objects are compiled (and what they include generated) before the
    # program's own sources and its link.
    add_dependencies(${target} ${own_library})
    foreach(property LINK_LIBRARIES INTERFACE_LINK_LIBRARIES)
      get_target_property(values ${own_library} ${property})
      foreach(value IN LISTS values)
        string(REGEX REPLACE "^\\$<[A-Z_]+:(.*)>$" "\\1" bare "${value}")
        _velmora_own_library("${bare}" own)
        if(value AND NOT own)
          list(APPEND outside ${value})
        endif()
      endforeach()
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES outside)
  target_link_libraries(${target} PRIVATE ${outside})
endfunction()

# Test programs' own code is compiled without optimisation: it only drives the
# program's code (optimised as it ships), and unoptimised it compiles about three
# times faster. A later -O wins over the build type's.
#
# In the sanitizer build the test code is not instrumented either (the
# VELMORA_TEST_CODE property keeps the sanitizer options of CMakeLists.txt off
# it): the sanitizers are there to watch the program's own code, which the
# tests drive (their runtime is linked into every test program, so the
# program's code is checked wherever the tests call it). Its compile lines are
# then the same in both builds, so the sanitizer build gets its objects, and
# its moc output, from the compiler cache.
function(velmora_test_code target)
  target_compile_options(${target} PRIVATE -O0)
  set_target_properties(${target} PROPERTIES VELMORA_TEST_CODE ON)
endfunction()

# Compiles `target`'s C++ sources in a few larger translation units: generated
# files that each include several of them. Most of a file's compile time goes
# on the Qt, GoogleTest and standard headers and their templates, which are then
# parsed once per unit instead of once per file. The includes are relative to
# the generated file (CMake's own unity build writes absolute ones), so the
# compiler cache still hits in another clone. Sources are grouped by folder,
# at most BATCH of them in a unit (0: the whole folder), so touching one file
# recompiles only its neighbours; ACROSS_FOLDERS fills units in path order
# regardless of folders (a test program made of several test folders; a
# library of many small folders, where a unit per folder parsed the same
# headers once for every one or two files). The sources stay in the target as
# headers, so automoc and IDEs see them; the compiler's dependency file
# rebuilds a unit when one of them changes. Names at namespace scope must
# therefore be unique within a unit (an anonymous namespace does not separate
# them).
option(VELMORA_UNITY_BUILD "Compile sources in larger units (see velmora_unity_build)" ON)
function(velmora_unity_build target)
  if(NOT VELMORA_UNITY_BUILD)
    return()
  endif()
  cmake_parse_arguments(PARSE_ARGV 1 arg "ACROSS_FOLDERS" "BATCH" "")
  if(NOT DEFINED arg_BATCH)
    set(arg_BATCH 0)
  endif()
  get_target_property(sources ${target} SOURCES)
  get_target_property(source_dir ${target} SOURCE_DIR)
  set(unit_dir ${CMAKE_CURRENT_BINARY_DIR}/unity/${target})
  # Sorted, so a folder's files are next to each other and units are stable.
  set(files "")
  foreach(source IN LISTS sources)
    if(source MATCHES "\\.cpp$")
      get_filename_component(absolute ${source} ABSOLUTE BASE_DIR ${source_dir})
      list(APPEND files ${absolute})
    endif()
  endforeach()
  list(SORT files)
  # AUTOMOC's mocs_compilation.cpp (the moc output of the target's headers) is
  # compiled in the last unit too, instead of parsing Qt's headers once more on
  # its own: that was about 1.5 s for each library in both builds.
  set(mocs_include "")
  get_target_property(automoc ${target} AUTOMOC)
  if(automoc AND files)
    get_target_property(binary_dir ${target} BINARY_DIR)
    set(mocs ${binary_dir}/${target}_autogen/mocs_compilation.cpp)
    file(RELATIVE_PATH relative ${unit_dir} ${mocs})
    set(mocs_include "#include \"${relative}\"\n")
    set_source_files_properties(${mocs} TARGET_DIRECTORY ${target} PROPERTIES
      HEADER_FILE_ONLY ON GENERATED ON)
  endif()
  set(units "")
  set(content "")
  set(count 0)
  set(folder "")
  set(index 0)
  foreach(file IN LISTS files ITEMS "<end>")
    if(file STREQUAL "<end>")
      set(this_folder "<end>")
    elseif(arg_ACROSS_FOLDERS)
      set(this_folder "<all>")
    else()
      get_filename_component(this_folder ${file} DIRECTORY)
    endif()
    if(count GREATER 0 AND (NOT this_folder STREQUAL folder OR (arg_BATCH GREATER 0 AND count EQUAL arg_BATCH)))
      if(file STREQUAL "<end>")
        string(APPEND content "${mocs_include}")
      endif()
      set(unit ${unit_dir}/unit${index}.cpp)
      file(CONFIGURE OUTPUT ${unit} CONTENT "// Generated by velmora_unity_build.\n${content}" @ONLY)
      list(APPEND units ${unit})
      math(EXPR index "${index} + 1")
      set(content "")
      set(count 0)
    endif()
    if(file STREQUAL "<end>")
      break()
    endif()
    set(folder ${this_folder})
    file(RELATIVE_PATH relative ${unit_dir} ${file})
    string(APPEND content "#include \"${relative}\"\n")
    math(EXPR count "${count} + 1")
  endforeach()
  if(files)
    set_source_files_properties(${files} TARGET_DIRECTORY ${target} PROPERTIES HEADER_FILE_ONLY ON)
    target_sources(${target} PRIVATE ${units})
  endif()
endfunction()

# The suite's temporary folder. Every test runs with TMPDIR pointing here: a
# folder of this build's own in the system's temporary folder (a short path,
# as sockets are made below it). The first test of a run empties it, the last
# one fails when the run left anything in it, then removes it
# (cmake/TestTempFolder.cmake). A test that makes a temporary folder removes
# it; a child process the test kills cannot, so its parent removes what the
# child made (ChildTempFolder in libs/testsupport).
# Without a TMPDIR of the caller's, the suite runs in memory (/dev/shm) when
# that has room: the stores commit with a full sync, and on a disk that other
# work keeps busy those syncs were most of the store tests' time.
set(_velmora_system_temp "/tmp")
if(DEFINED ENV{TMPDIR} AND IS_DIRECTORY "$ENV{TMPDIR}")
  set(_velmora_system_temp "$ENV{TMPDIR}")
elseif(IS_DIRECTORY "/dev/shm")
  execute_process(COMMAND df -Pk /dev/shm OUTPUT_VARIABLE _velmora_shm_df
                  RESULT_VARIABLE _velmora_shm_status ERROR_QUIET)
  if(_velmora_shm_status EQUAL 0
     AND _velmora_shm_df MATCHES "\n[^ ]+ +[0-9]+ +[0-9]+ +([0-9]+) ")
    # At least 2 GiB free: a container's small /dev/shm is left alone.
    if(CMAKE_MATCH_1 GREATER_EQUAL 2097152)
      set(_velmora_system_temp "/dev/shm")
    endif()
  endif()
endif()
string(SHA1 _velmora_build_hash "${CMAKE_BINARY_DIR}")
string(SUBSTRING "${_velmora_build_hash}" 0 10 _velmora_build_hash)
set(VELMORA_TEST_TMPDIR "${_velmora_system_temp}/velmora-suite-${_velmora_build_hash}"
    CACHE PATH "The temporary folder the test suite runs in (emptied and checked by each run)")
set(VELMORA_TEST_FIXTURE velmora_test_tmpdir)

# The properties every test of the suite carries: offscreen, the suite's
# temporary folder and the run's check of it.
set(VELMORA_TEST_PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
    ENVIRONMENT_MODIFICATION "TMPDIR=set:${VELMORA_TEST_TMPDIR}"
    FIXTURES_REQUIRED ${VELMORA_TEST_FIXTURE})

# Registers a GoogleTest program with CTest, one test per test suite (see
# cmake/TestSuites.cmake for why), found when CTest starts: the listing is kept
# beside the program and made again only when the program, the script or this
# include file (its limits) is newer. A suite may take 120 s per case, 900 s at
# most (a case waits with its own limits; this only ends a hang). Under the
# sanitizers the program's code runs three to four times slower, and a busy
# machine slows it again, so the limits there are two and a half times longer.
if(VELMORA_SANITIZE)
  set(_velmora_seconds_per_case 300)
  set(_velmora_max_seconds 2250)
else()
  set(_velmora_seconds_per_case 120)
  set(_velmora_max_seconds 900)
endif()
function(velmora_add_test_suites target)
  set(base ${CMAKE_CURRENT_BINARY_DIR}/${target})
  set(include_file ${base}_suites_include.cmake)
  set(tests_file ${base}_suites.cmake)
  set(script ${PROJECT_SOURCE_DIR}/cmake/TestSuites.cmake)
  string(JOIN ";" properties ${VELMORA_TEST_PROPERTIES})
  file(GENERATE OUTPUT ${include_file} CONTENT
"if(EXISTS [==[$<TARGET_FILE:${target}>]==])
  if(NOT EXISTS [==[${tests_file}]==] OR
     NOT [==[${tests_file}]==] IS_NEWER_THAN [==[$<TARGET_FILE:${target}>]==] OR
     NOT [==[${tests_file}]==] IS_NEWER_THAN [==[${script}]==] OR
     NOT [==[${tests_file}]==] IS_NEWER_THAN [==[${include_file}]==])
    include([==[${script}]==])
    set(TEST_EXECUTABLE [==[$<TARGET_FILE:${target}>]==])
    set(CTEST_FILE [==[${tests_file}]==])
    set(TEST_PROPERTIES [==[${properties}]==])
    set(SECONDS_PER_CASE ${_velmora_seconds_per_case})
    set(MAX_SECONDS ${_velmora_max_seconds})
    velmora_write_suite_tests()
  endif()
  include([==[${tests_file}]==])
else()
  add_test([==[${target}_NOT_BUILT]==] [==[${target}_NOT_BUILT]==])
endif()
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
endfunction()

# The two tests around every run: the first empties the suite's temporary
# folder, the last one (run after every test that needs the folder, whatever
# their results) fails when anything is left in it. Call once.
function(velmora_add_test_temp_checks)
  set(script ${CMAKE_SOURCE_DIR}/cmake/TestTempFolder.cmake)
  add_test(NAME velmora_test_tmpdir_setup
           COMMAND ${CMAKE_COMMAND} -D MODE=setup -D "FOLDER=${VELMORA_TEST_TMPDIR}" -P ${script})
  set_tests_properties(velmora_test_tmpdir_setup PROPERTIES FIXTURES_SETUP ${VELMORA_TEST_FIXTURE})
  add_test(NAME velmora_test_tmpdir_leftovers
           COMMAND ${CMAKE_COMMAND} -D MODE=check -D "FOLDER=${VELMORA_TEST_TMPDIR}" -P ${script})
  set_tests_properties(velmora_test_tmpdir_leftovers
                       PROPERTIES FIXTURES_CLEANUP ${VELMORA_TEST_FIXTURE})
endfunction()

# Every sub-folder of an app's tests/ that holds .cpp files is a test folder:
# its own tests and the headers only they use. Test folders are built into
# GoogleTest programs linked against the app library and the test support
# library, and each program's test suites are registered with CTest one by one.
# PROGRAMS groups folders that belong to one feature into one program,
# "<name>: <folder> <folder> ...", built as <prefix>_<name>_tests; a folder no
# group names is a program of its own, <prefix>_<folder>_tests. A program is
# compiled as one unit (velmora_unity_build ACROSS_FOLDERS): each unit parses
# the Qt, GoogleTest and QCoro headers again, which took most of a test
# folder's compile time, so fewer programs build much faster. Its folders'
# names at namespace scope must therefore be unique across the program.
# `velmora_test_program(<prefix> <folder> <var>)` gives the program a folder
# is built into.
#
# Sources lying directly in tests/ (an app's own test bootstrap) are compiled
# once, into an object library every program links. The sub-folder "fixtures"
# is no test folder: it holds the fixtures several test folders share (a test
# folder includes them as "fixtures/<name>.h", never another test folder's
# files), and its sources join the bootstrap. DEFINITIONS are compile
# definitions for the bootstrap's TestPaths.cpp only: the absolute folders of
# the clone stay off every other compile line, so the compiler cache hits in
# another clone. LINK names what every program links besides (an object
# library's objects reach only the targets that link it directly).
function(velmora_add_test_folders prefix tests_dir app_lib)
  cmake_parse_arguments(PARSE_ARGV 3 arg "" "" "PROGRAMS;DEFINITIONS;LINK")
  file(GLOB shared_sources CONFIGURE_DEPENDS ${tests_dir}/*.cpp ${tests_dir}/fixtures/*.cpp
       ${tests_dir}/fixtures/*.h)
  set(bootstrap ${prefix}_test_bootstrap)
  add_library(${bootstrap} OBJECT ${shared_sources})
  target_include_directories(${bootstrap} PUBLIC ${tests_dir})
  target_link_libraries(${bootstrap} PUBLIC ${app_lib} velmora_testsupport)
  set_property(SOURCE ${tests_dir}/TestPaths.cpp TARGET_DIRECTORY ${bootstrap} APPEND PROPERTY
    COMPILE_DEFINITIONS
      VELMORA_TESTS_DIR="${tests_dir}"
      VELMORA_TEST_OUTPUT_DIR="${CMAKE_BINARY_DIR}/test-output"
      ${arg_DEFINITIONS})
  velmora_warnings(${bootstrap})
  velmora_test_code(${bootstrap})

  # CONFIGURE_DEPENDS: a new test folder makes the build run CMake again.
  file(GLOB children CONFIGURE_DEPENDS RELATIVE ${tests_dir} ${tests_dir}/*)
  set(folders "")
  foreach(child IN LISTS children)
    if(IS_DIRECTORY ${tests_dir}/${child} AND NOT child STREQUAL "fixtures")
      list(APPEND folders ${child})
    endif()
  endforeach()

  # Which program each folder goes into.
  set(programs "")
  foreach(group IN LISTS arg_PROGRAMS)
    if(NOT group MATCHES "^([a-z0-9_]+): *(.+)$")
      message(FATAL_ERROR "Test programs: \"${group}\" is not \"<name>: <folder> ...\"")
    endif()
    set(program ${CMAKE_MATCH_1})
    string(REGEX REPLACE " +" ";" members "${CMAKE_MATCH_2}")
    foreach(folder IN LISTS members)
      if(NOT folder IN_LIST folders)
        message(FATAL_ERROR "Test program ${program}: ${tests_dir}/${folder} is no test folder")
      endif()
      if(DEFINED program_of_${folder})
        message(FATAL_ERROR "Test folder ${folder} is in two programs")
      endif()
      set(program_of_${folder} ${program})
    endforeach()
    list(APPEND programs ${program})
    set(folders_of_${program} ${members})
  endforeach()
  foreach(folder IN LISTS folders)
    if(NOT DEFINED program_of_${folder})
      set(program_of_${folder} ${folder})
      list(APPEND programs ${folder})
      set(folders_of_${folder} ${folder})
    endif()
  endforeach()

  foreach(program IN LISTS programs)
    set(sources "")
    set(qrcs "")
    set(includes "")
    foreach(folder IN LISTS folders_of_${program})
      file(GLOB_RECURSE folder_sources CONFIGURE_DEPENDS ${tests_dir}/${folder}/*.cpp
           ${tests_dir}/${folder}/*.h)
      file(GLOB_RECURSE folder_qrcs CONFIGURE_DEPENDS ${tests_dir}/${folder}/*.qrc)
      list(APPEND sources ${folder_sources})
      list(APPEND qrcs ${folder_qrcs})
      list(APPEND includes ${tests_dir}/${folder})
    endforeach()
    if(NOT sources MATCHES "\\.cpp(;|$)")
      continue()
    endif()
    set(exe ${prefix}_${program}_tests)
    add_executable(${exe} ${sources} ${qrcs})
    target_include_directories(${exe} PRIVATE ${includes})
    target_link_libraries(${exe} PRIVATE ${bootstrap} ${arg_LINK})
    velmora_warnings(${exe})
    velmora_test_code(${exe})
    velmora_unity_build(${exe} ACROSS_FOLDERS)
    velmora_add_test_suites(${exe})
    foreach(folder IN LISTS folders_of_${program})
      set_property(GLOBAL PROPERTY VELMORA_TEST_PROGRAM_${prefix}_${folder} ${exe})
    endforeach()
  endforeach()
endfunction()

# Sets `var` to the test program that `folder` of the `prefix` app's tests is
# built into (see velmora_add_test_folders), or to "" when there is none.
function(velmora_test_program prefix folder var)
  get_property(exe GLOBAL PROPERTY VELMORA_TEST_PROGRAM_${prefix}_${folder})
  if(exe AND TARGET ${exe})
    set(${var} ${exe} PARENT_SCOPE)
  else()
    set(${var} "" PARENT_SCOPE)
  endif()
endfunction()

# Runs AUTOMOC's moc without the compiler's own include folders (the C++
# standard library, the compiler's headers, /usr/include), which CMake always
# hands it. moc follows every #include it can find to learn the macros, so it
# read some four hundred headers for each class, nearly all of them the
# standard library's, at about a second of CPU per moc file; nothing there
# changes what moc writes for a project class (the output is the same byte for
# byte), and an include moc cannot find it skips. Qt's and the project's folders
# stay. moc is never cached, so this counts in every build, the sanitizer
# build too. Call once, after every target is defined.
function(velmora_lean_moc)
  get_target_property(real_moc Qt6::moc LOCATION)
  if(NOT real_moc)
    return()
  endif()
  set(patterns "")
  foreach(dir IN LISTS CMAKE_CXX_IMPLICIT_INCLUDE_DIRECTORIES)
    list(APPEND patterns "\"-I${dir}\"")
  endforeach()
  if(NOT patterns)
    return()
  endif()
  list(JOIN patterns "|" VELMORA_MOC_DROPPED_PATTERN)
  set(VELMORA_REAL_MOC ${real_moc})
  set(wrapper ${CMAKE_BINARY_DIR}/lean-moc/moc)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/LeanMoc.sh.in ${wrapper} @ONLY
                 FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
                                  GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  set(folders ${CMAKE_SOURCE_DIR})
  while(folders)
    list(POP_FRONT folders folder)
    get_property(children DIRECTORY ${folder} PROPERTY SUBDIRECTORIES)
    list(APPEND folders ${children})
    get_property(targets DIRECTORY ${folder} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
      get_target_property(automoc ${target} AUTOMOC)
      if(automoc)
        set_target_properties(${target} PROPERTIES AUTOMOC_EXECUTABLE ${wrapper})
      endif()
    endforeach()
  endwhile()
endfunction()
