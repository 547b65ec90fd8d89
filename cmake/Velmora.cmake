# Shared build settings and the one way tests are added.

function(velmora_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-missing-field-initializers -Winvalid-pch)
endfunction()

# Precompiled Qt headers: most translation units include these anyway. A
# library without widgets passes NO_WIDGETS.
function(velmora_qt_pch target)
  set(widgets <QtWidgets/QWidget>)
  if("NO_WIDGETS" IN_LIST ARGN)
    set(widgets "")
  endif()
  target_precompile_headers(${target} PRIVATE
    <QtCore/QObject> <QtCore/QString> <QtCore/QList> <QtCore/QHash> <QtCore/QVariant>
    <QtCore/QJsonObject> <QtCore/QJsonArray> <QtCore/QJsonDocument> <QtCore/QDateTime>
    ${widgets} <memory> <optional> <functional> <vector>)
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

# Every sub-folder of an app's tests/ that holds .cpp files becomes one GoogleTest
# executable (<prefix>_<folder>_tests) linked against the app library and the test
# support library; its cases are registered with CTest one by one. Sources lying
# directly in tests/ are compiled into every one of them (an app's own test
# bootstrap). Extra
# arguments are compile definitions given to all of them. Every definition is
# the same for all test executables of an app, so they can share one
# precompiled header (GCC refuses it when a macro differs).
function(velmora_add_test_folders prefix tests_dir app_lib)
  # All test executables of an app share one precompiled header (built for the
  # first of them): a header of their own each would cost more than it saves.
  set(pch_owner "")
  file(GLOB shared_sources CONFIGURE_DEPENDS ${tests_dir}/*.cpp)
  file(GLOB children RELATIVE ${tests_dir} ${tests_dir}/*)
  foreach(child IN LISTS children)
    if(IS_DIRECTORY ${tests_dir}/${child})
      file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${tests_dir}/${child}/*.cpp ${tests_dir}/${child}/*.h)
      file(GLOB_RECURSE qrcs CONFIGURE_DEPENDS ${tests_dir}/${child}/*.qrc)
      if(sources)
        set(exe ${prefix}_${child}_tests)
        add_executable(${exe} ${sources} ${shared_sources} ${qrcs})
        target_include_directories(${exe} PRIVATE ${tests_dir}/${child} ${tests_dir})
        target_link_libraries(${exe} PRIVATE ${app_lib} velmora_testsupport)
        target_compile_definitions(${exe} PRIVATE
          VELMORA_TESTS_DIR="${tests_dir}"
          VELMORA_TEST_OUTPUT_DIR="${CMAKE_BINARY_DIR}/test-output"
          ${ARGN})
        velmora_warnings(${exe})
        if(pch_owner)
          target_precompile_headers(${exe} REUSE_FROM ${pch_owner})
        else()
          velmora_qt_pch(${exe})
          set(pch_owner ${exe})
        endif()
        gtest_discover_tests(${exe}
          DISCOVERY_MODE PRE_TEST
          PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 120)
      endif()
    endif()
  endforeach()
endfunction()
