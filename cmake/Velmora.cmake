# Shared build settings and the one way tests are added.

function(velmora_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-missing-field-initializers -Winvalid-pch)
endfunction()

# Precompiled Qt headers: most translation units include these anyway.
function(velmora_qt_pch target)
  target_precompile_headers(${target} PRIVATE
    <QtCore/QObject> <QtCore/QString> <QtCore/QList> <QtCore/QHash> <QtCore/QVariant>
    <QtCore/QJsonObject> <QtCore/QJsonArray> <QtCore/QJsonDocument> <QtCore/QDateTime>
    <QtWidgets/QWidget> <memory> <optional> <functional> <vector>)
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
