# Turns an array of objects of a JSON file (or a single object) into the rows
# of a C++ aggregate initialiser, one "{field, field, ...}," line per element,
# so that a source compiles the table as constants:
#
#   constexpr Row rows[] = {
#   #include "table.inc"
#   };
#
# Run in script mode:
#   cmake -DINPUT=<file.json> -DOUTPUT=<file.inc> -DMEMBER=<a/b> -DFIELDS=<fields>
#         [-DCOUNT=<n>] [-DFIRST=<i>] -P JsonRows.cmake
# MEMBER is the path of the array (or object) from the top, its names
# separated by '/'. FIELDS lists the emitted members in row order as
# name:type, separated by ',':
#   i  a whole number,  d  a number,  o  a number that may be absent (then 0).
# COUNT is the number of rows the array must have; with FIRST, the member "i"
# of the rows must count up from FIRST. A member that is missing or does not
# fit its type stops the build, so a damaged table never compiles.

cmake_minimum_required(VERSION 3.19) # string(JSON)

file(READ "${INPUT}" json)
string(REPLACE "/" ";" path "${MEMBER}")
string(REPLACE "," ";" fields "${FIELDS}")

set(integer "^-?[0-9]+$")
set(number "^-?([0-9]+\\.?[0-9]*|\\.[0-9]+)([eE][-+]?[0-9]+)?$")

string(JSON kind TYPE "${json}" ${path})
if(kind STREQUAL "ARRAY")
  string(JSON count LENGTH "${json}" ${path})
  set(elements "")
  if(count GREATER 0)
    math(EXPR last "${count} - 1")
    foreach(k RANGE ${last})
      list(APPEND elements "${k}")
    endforeach()
  endif()
elseif(kind STREQUAL "OBJECT")
  set(count 1)
  set(elements "-")
else()
  message(FATAL_ERROR "${INPUT}: ${MEMBER} is neither an array nor an object")
endif()
if(DEFINED COUNT AND NOT count EQUAL COUNT)
  message(FATAL_ERROR "${INPUT}: ${MEMBER} has ${count} rows, expected ${COUNT}")
endif()

set(out "// Generated from ${INPUT}, member ${MEMBER}; do not edit.\n")
set(expected "${FIRST}")
foreach(element IN LISTS elements)
  set(at ${path})
  if(NOT element STREQUAL "-")
    list(APPEND at ${element})
  endif()
  if(DEFINED FIRST)
    string(JSON term GET "${json}" ${at} i)
    if(NOT term EQUAL expected)
      message(FATAL_ERROR "${INPUT}: ${MEMBER} row ${element} is term ${term}, expected ${expected}")
    endif()
    math(EXPR expected "${expected} + 1")
  endif()
  set(row "")
  foreach(field IN LISTS fields)
    string(REPLACE ":" ";" parts "${field}")
    list(GET parts 0 name)
    list(GET parts 1 type)
    string(JSON value ERROR_VARIABLE missing GET "${json}" ${at} ${name})
    if(missing)
      if(type STREQUAL "o")
        list(APPEND row "0.0")
        continue()
      endif()
      message(FATAL_ERROR "${INPUT}: ${MEMBER} row ${element} has no ${name}")
    endif()
    if(type STREQUAL "i")
      if(NOT value MATCHES "${integer}")
        message(FATAL_ERROR "${INPUT}: ${MEMBER} row ${element}: ${name} = '${value}' is not a whole number")
      endif()
      list(APPEND row "${value}")
    elseif(type STREQUAL "d" OR type STREQUAL "o")
      if(NOT value MATCHES "${number}")
        message(FATAL_ERROR "${INPUT}: ${MEMBER} row ${element}: ${name} = '${value}' is not a number")
      endif()
      # Whole numbers are written as doubles, so that no row narrows.
      if(value MATCHES "${integer}")
        string(APPEND value ".0")
      endif()
      list(APPEND row "${value}")
    else()
      message(FATAL_ERROR "unknown field type '${type}'")
    endif()
  endforeach()
  list(JOIN row ", " joined)
  string(APPEND out "{${joined}},\n")
endforeach()

# Written only when it changes, so an unchanged table rebuilds nothing.
file(CONFIGURE OUTPUT "${OUTPUT}" CONTENT "${out}" @ONLY)
