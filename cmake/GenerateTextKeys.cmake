# Writes headers of text-key constants from a language file (a flat JSON
# object of "dotted.key": "text"): "auth.pinTitle" becomes tr::authPinTitle.
# Each key group (the text before the first dot) gets its own header,
# platform/i18n/keys/<group>.h, so a new key rebuilds only the files that use its
# group; platform/i18n/TextKeys.h includes them all, for tools that want every key.
# Run as a script: cmake -DINPUT=en.json -DOUTPUT=<dir>/platform/i18n/TextKeys.h -P GenerateTextKeys.cmake
cmake_minimum_required(VERSION 3.25)
file(READ "${INPUT}" json)
string(JSON count LENGTH "${json}")
get_filename_component(out_dir "${OUTPUT}" DIRECTORY)
set(groups "")
set(names "")
if(count GREATER 0)
  math(EXPR last "${count} - 1")
  foreach(i RANGE ${last})
    string(JSON key MEMBER "${json}" ${i})
    if(NOT key MATCHES "^[A-Za-z][A-Za-z0-9_]*\\.[A-Za-z0-9_.]*[A-Za-z0-9_]$")
      message(FATAL_ERROR "${INPUT}: the text key \"${key}\" cannot be a C++ name in a group (group.name)")
    endif()
    string(REPLACE "." ";" parts "${key}")
    list(GET parts 0 group)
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
    if(NOT group IN_LIST groups)
      list(APPEND groups "${group}")
      set(body_${group} "")
    endif()
    string(APPEND body_${group} "inline constexpr const char ${name}[] = \"${key}\";\n")
  endforeach()
endif()

list(SORT groups)
set(umbrella "")
foreach(group IN LISTS groups)
  set(content "// Generated from ${INPUT} by cmake/GenerateTextKeys.cmake; do not edit.
#pragma once

// The text keys of the group \"${group}.\": a key that does not exist is not a name.
namespace velmora::platform::tr {
${body_${group}}} // namespace velmora::platform::tr
")
  # Rewritten only when it changes, so an unchanged group rebuilds nothing.
  file(CONFIGURE OUTPUT "${out_dir}/keys/${group}.h" CONTENT "${content}" @ONLY)
  string(APPEND umbrella "#include \"platform/i18n/keys/${group}.h\"\n")
endforeach()

# A group whose last key went away leaves no stale header to include by mistake.
file(GLOB existing "${out_dir}/keys/*.h")
foreach(path IN LISTS existing)
  get_filename_component(group "${path}" NAME_WE)
  if(NOT group IN_LIST groups)
    file(REMOVE "${path}")
  endif()
endforeach()

file(CONFIGURE OUTPUT "${OUTPUT}" CONTENT "// Generated from ${INPUT} by cmake/GenerateTextKeys.cmake; do not edit.
#pragma once

// Every group of text keys. Sources include only the groups they use
// (scripts/narrow-text-key-includes writes those lines).
${umbrella}" @ONLY)
