# Turns a CSV table into the rows of a C++ aggregate initialiser, one
# "{field, field, ...}," line per data row, so that a source compiles the
# table as constants:
#
#   constexpr Row rows[] = {
#   #include "table.inc"
#   };
#
# Run in script mode:
#   cmake -DINPUT=<file.csv> -DOUTPUT=<file.inc> -DCOLUMNS=<types> -P CsvRows.cmake
# COLUMNS lists one type per column, separated by ';' or ',':
#   i  a whole number,  d  a number (an empty field gives 0),
#   s  a text (emitted as a string literal),  -  a column left out.
# The header row is skipped. A field that does not fit its type stops the
# build with the file name and line, so a damaged table never compiles.

string(REPLACE "," ";" types "${COLUMNS}")
list(LENGTH types columnCount)
file(STRINGS "${INPUT}" lines)
list(POP_FRONT lines header)

set(integer "^-?[0-9]+$")
set(number "^-?([0-9]+\\.?[0-9]*|\\.[0-9]+)([eE][-+]?[0-9]+)?$")

set(out "// Generated from ${INPUT}; do not edit.\n")
set(lineNumber 1)
foreach(line IN LISTS lines)
  math(EXPR lineNumber "${lineNumber} + 1")
  if(line STREQUAL "")
    continue()
  endif()
  string(REGEX MATCHALL "," commas "${line}")
  list(LENGTH commas commaCount)
  math(EXPR count "${commaCount} + 1")
  if(NOT count EQUAL columnCount)
    message(FATAL_ERROR "${INPUT}:${lineNumber}: ${count} fields, expected ${columnCount}")
  endif()
  set(row "")
  set(rest "${line},")
  foreach(type IN LISTS types)
    string(FIND "${rest}" "," at)
    string(SUBSTRING "${rest}" 0 ${at} field)
    math(EXPR next "${at} + 1")
    string(SUBSTRING "${rest}" ${next} -1 rest)
    if(type STREQUAL "-")
      continue()
    elseif(type STREQUAL "s")
      if(field MATCHES "[\"\\\\]")
        message(FATAL_ERROR "${INPUT}:${lineNumber}: unexpected character in '${field}'")
      endif()
      list(APPEND row "\"${field}\"")
    elseif(type STREQUAL "i")
      if(NOT field MATCHES "${integer}")
        message(FATAL_ERROR "${INPUT}:${lineNumber}: '${field}' is not a whole number")
      endif()
      list(APPEND row "${field}")
    elseif(type STREQUAL "d")
      if(field STREQUAL "")
        list(APPEND row "0.0")
      elseif(field MATCHES "${number}")
        list(APPEND row "${field}")
      else()
        message(FATAL_ERROR "${INPUT}:${lineNumber}: '${field}' is not a number")
      endif()
    else()
      message(FATAL_ERROR "unknown column type '${type}'")
    endif()
  endforeach()
  list(JOIN row ", " joined)
  string(APPEND out "{${joined}},\n")
endforeach()

# Written only when it changes, so an unchanged table rebuilds nothing.
file(CONFIGURE OUTPUT "${OUTPUT}" CONTENT "${out}" @ONLY)
