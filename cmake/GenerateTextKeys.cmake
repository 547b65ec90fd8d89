# Writes a header of text-key constants from a language file (a flat JSON
# object of "dotted.key": "text"): "auth.pinTitle" becomes tr::authPinTitle.
# Run as a script: cmake -DINPUT=en.json -DOUTPUT=TextKeys.h -P GenerateTextKeys.cmake
cmake_minimum_required(VERSION 3.25)
file(READ "${INPUT}" json)
string(JSON count LENGTH "${json}")
set(body "")
set(names "")
if(count GREATER 0)
  math(EXPR last "${count} - 1")
  foreach(i RANGE ${last})
    string(JSON key MEMBER "${json}" ${i})
    if(NOT key MATCHES "^[A-Za-z][A-Za-z0-9_.]*$")
      message(FATAL_ERROR "${INPUT}: the text key \"${key}\" cannot be a C++ name")
    endif()
    string(REPLACE "." ";" parts "${key}")
    set(name "")
    foreach(part IN LISTS parts)
      if(name STREQUAL "")
        set(name "${part}")
      else()
        string(SUBSTRING "${part}" 0 1 head)
        string(SUBSTRING "${part}" 1 -1 tail)
        string(TOUPPER "${head}" head)
        string(APPEND name "${head}${tail}")
      endif()
    endforeach()
    if(name IN_LIST names)
      message(FATAL_ERROR "${INPUT}: two text keys give the name tr::${name}")
    endif()
    list(APPEND names "${name}")
    string(APPEND body "inline constexpr const char ${name}[] = \"${key}\";\n")
  endforeach()
endif()
set(content "// Generated from ${INPUT} by cmake/GenerateTextKeys.cmake; do not edit.
#pragma once

// Every text key of the language files: a key that does not exist is not a name.
namespace tr {
${body}} // namespace tr
")
# Rewritten only when it changes, so an unchanged language file rebuilds nothing.
file(CONFIGURE OUTPUT "${OUTPUT}" CONTENT "${content}" @ONLY)
