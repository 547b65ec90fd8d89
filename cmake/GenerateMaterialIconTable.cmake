# Writes a sorted C++ table of Material Icons glyph names and code points from
# the name-to-code-point map that Debian's fonts-material-design-icons-iconfont
# carries (its scss/_variables.scss: lines of the form `"name": e88a,`).
# Run as a script: cmake -DINPUT=_variables.scss -DOUTPUT=MaterialIconTable.h -P GenerateMaterialIconTable.cmake
cmake_minimum_required(VERSION 3.25)
file(STRINGS "${INPUT}" lines REGEX "^[ \t]*\"[a-z0-9_]+\": [0-9a-f]+,?[ \t]*$")
set(entries "")
foreach(line IN LISTS lines)
  string(REGEX REPLACE "^[ \t]*\"([a-z0-9_]+)\": ([0-9a-f]+).*$" "\\1;\\2" pair "${line}")
  list(GET pair 0 name)
  list(GET pair 1 code)
  list(APPEND entries "${name},${code}")
endforeach()
list(LENGTH entries count)
if(count LESS 1000)
  message(FATAL_ERROR "${INPUT}: only ${count} icon names found; is it the code-point map?")
endif()
# Byte order, as the lookup compares: "," sorts before every name character, so
# a name sorts before each longer name it begins.
list(SORT entries COMPARE STRING)
set(body "")
set(previous "")
foreach(entry IN LISTS entries)
  string(REPLACE "," ";" pair "${entry}")
  list(GET pair 0 name)
  list(GET pair 1 code)
  if(name STREQUAL previous)
    message(FATAL_ERROR "${INPUT}: the icon name \"${name}\" is listed twice")
  endif()
  set(previous "${name}")
  string(APPEND body "    {\"${name}\", 0x${code}},\n")
endforeach()
set(content "// Generated from ${INPUT} by cmake/GenerateMaterialIconTable.cmake; do not edit.
#pragma once

#include <array>
#include <string_view>

namespace velmora::theme::material_icons {

struct Glyph
{
    std::string_view name;
    char32_t codepoint;
};

// Every glyph name of the embedded icon font, sorted by name (byte order).
inline constexpr std::array<Glyph, ${count}> kGlyphs{{
${body}}};

} // namespace velmora::theme::material_icons
")
file(CONFIGURE OUTPUT "${OUTPUT}" CONTENT "${content}" @ONLY)
