# The accent model's held-out figures, as the build wrote them beside the
# model, against limits: accent types at least 96 %, phrase starts at least
# 98 % of the labels (the build reaches 98.2 % and 99.6 %).
# Run as: cmake -DPROVENANCE=<accent.crf.provenance> -P heldout_test.cmake
file(READ ${PROVENANCE} text)
foreach(item "accent type equal to the label|96" "phrase start agreeing with the label|98")
  string(REPLACE "|" ";" item "${item}")
  list(GET item 0 what)
  list(GET item 1 limit)
  if(NOT text MATCHES "${what}: model ([0-9]+)\\.[0-9]+ %")
    message(FATAL_ERROR "${PROVENANCE} has no figure \"${what}\":\n${text}")
  endif()
  if(CMAKE_MATCH_1 LESS limit)
    message(FATAL_ERROR "${what}: ${CMAKE_MATCH_1} % is below ${limit} %:\n${text}")
  endif()
endforeach()
message("${text}")
