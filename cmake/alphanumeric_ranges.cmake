# Writes the code-point ranges of the alphanumeric characters, as the Unicode
# character database describes them, as lines "{0xFIRST, 0xLAST}," for a C++
# array: every character with a letter category (Lu, Ll, Lt, Lm, Lo) or a
# numeric type (Decimal, Digit, Numeric: a numeric value in field 8).
#
# cmake -DUNICODE_DATA=/usr/share/unicode/UnicodeData.txt -DOUTPUT=file -P alphanumeric_ranges.cmake
if(NOT EXISTS "${UNICODE_DATA}")
  message(FATAL_ERROR "the Unicode character database is missing: ${UNICODE_DATA} "
                      "(Debian package unicode-data)")
endif()

# Only the lines of alphanumeric characters: code;name;category;ccc;bidi;
# decomposition;decimal;digit;numeric;...
file(STRINGS "${UNICODE_DATA}" lines
     REGEX "^[0-9A-F]+;[^;]*;(L[ultmo]|[^;]*;[^;]*;[^;]*;[^;]*;[^;]*;[^;]*;[^;]+);")

set(ranges "")
set(first -1)
set(last -2)
set(range_start -1)
foreach(line IN LISTS lines)
  string(REGEX MATCH "^([0-9A-F]+);([^;]*);" ignored "${line}")
  math(EXPR code "0x${CMAKE_MATCH_1}")
  set(name "${CMAKE_MATCH_2}")
  # Large blocks stand as two lines, "<..., First>" and "<..., Last>".
  if(name MATCHES ", First>$")
    set(range_start ${code})
    continue()
  endif()
  set(from ${code})
  if(name MATCHES ", Last>$")
    set(from ${range_start})
  endif()
  math(EXPR next "${last} + 1")
  if(from EQUAL next)
    set(last ${code})
  else()
    if(first GREATER_EQUAL 0)
      math(EXPR first_hex "${first}" OUTPUT_FORMAT HEXADECIMAL)
      math(EXPR last_hex "${last}" OUTPUT_FORMAT HEXADECIMAL)
      string(APPEND ranges "{${first_hex}, ${last_hex}},\n")
    endif()
    set(first ${from})
    set(last ${code})
  endif()
endforeach()
math(EXPR first_hex "${first}" OUTPUT_FORMAT HEXADECIMAL)
math(EXPR last_hex "${last}" OUTPUT_FORMAT HEXADECIMAL)
string(APPEND ranges "{${first_hex}, ${last_hex}},\n")

file(WRITE "${OUTPUT}.new"
     "// Generated from ${UNICODE_DATA} by cmake/alphanumeric_ranges.cmake.\n${ranges}")
file(RENAME "${OUTPUT}.new" "${OUTPUT}")
