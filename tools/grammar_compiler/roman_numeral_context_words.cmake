# Writes the English roman-numeral context words (RomanNumeralContextWords,
# text format) from the word lists of the English data directory:
#   cmake -DORDINAL_NAMES=F -DCARDINAL_WORDS=F -DOUTPUT=F -P roman_numeral_context_words.cmake
# A numeral right after a name of ORDINAL_NAMES is a definite ordinal ("Louis
# XIV": louis the fourteenth), right after a word of CARDINAL_WORDS a
# cardinal ("World War II"). Lines starting with "#" and empty lines are
# skipped. The file is written beside OUTPUT and renamed over it.
foreach(var ORDINAL_NAMES CARDINAL_WORDS OUTPUT)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "roman_numeral_context_words.cmake: ${var} is not set")
  endif()
endforeach()

function(spellings list_file out)
  file(STRINGS ${list_file} lines)
  set(text "")
  foreach(line IN LISTS lines)
    string(STRIP "${line}" word)
    if(word STREQUAL "" OR word MATCHES "^#")
      continue()
    endif()
    if(NOT word MATCHES "^[a-z.'-]+$")
      message(FATAL_ERROR "${list_file}: not a lower-case spelling: \"${word}\"")
    endif()
    string(APPEND text "  spelling: \"${word}\"\n")
  endforeach()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

spellings(${ORDINAL_NAMES} ordinal_spellings)
spellings(${CARDINAL_WORDS} cardinal_spellings)
set(text "# Made by the build from roman_ordinal_names.txt and roman_cardinal_words.txt.\n")
string(APPEND text "context {\n${ordinal_spellings}  semclass: DEFINITE_ORDINAL\n")
string(APPEND text "  min_distance_before: 1\n  max_distance_before: 1\n}\n")
string(APPEND text "context {\n${cardinal_spellings}  semclass: CARDINAL\n")
string(APPEND text "  min_distance_before: 1\n  max_distance_before: 1\n}\n")
file(WRITE ${OUTPUT}.tmp "${text}")
file(RENAME ${OUTPUT}.tmp ${OUTPUT})
