# Writes OUTPUT, the table of the Unicode names of the characters the
# character names read, from INPUT (UnicodeData.txt of Debian's unicode-data):
# one "{0xCODE, "NAME"}," line each, in code point order, for Latin-1
# Supplement, Latin Extended-A, Greek and Coptic, Cyrillic, General
# Punctuation, Currency Symbols, Letterlike Symbols, Arrows and Mathematical
# Operators. Through a temporary file beside OUTPUT, renamed at the end.
file(STRINGS ${INPUT} lines
     REGEX "^(00[A-F][0-9A-F]|01[0-7][0-9A-F]|03[7-9A-F][0-9A-F]|04[0-9A-F][0-9A-F]|20[0-6A-C][0-9A-F]|21[0-4][0-9A-F]|21[9A-F][0-9A-F]|22[0-9A-F][0-9A-F]);[^<;]")
set(table "// Made by unicode_names.cmake from UnicodeData.txt; do not edit.\n")
set(count 0)
foreach(line IN LISTS lines)
  string(REGEX MATCH "^([0-9A-F]+);([^;]+);" match "${line}")
  string(APPEND table "{0x${CMAKE_MATCH_1}, \"${CMAKE_MATCH_2}\"},\n")
  math(EXPR count "${count} + 1")
endforeach()
if(count LESS 1000)
  message(FATAL_ERROR "${INPUT}: ${count} names in the ranges read; is it UnicodeData.txt?")
endif()
string(RANDOM LENGTH 8 suffix)
file(WRITE ${OUTPUT}.${suffix}.tmp "${table}")
file(RENAME ${OUTPUT}.${suffix}.tmp ${OUTPUT})
