# ctest: tools/lstm_trainer --evaluate over the LSTM voice's test pairs
# (the test sentences, which neither train nor choose an epoch; cmake -P).
# The full voice meets its targets beside the mean predictor:
# mel-cepstral distortion at most 0.6 of its, F0 RMSE at most half of its,
# voicing error at most 10 %, phone-duration RMSE at most 0.8 of its. The
# tiny voice
# (TINY=ON) and a short run (FIRST=N: the first N test sentences, for
# the slow sanitizer and emulated builds) only need finite figures.
# Variables: TRAINER, EMULATOR, MODELS (data/en-US/lstm), PAIRS (the pairs'
# directory), WORK, TINY, FIRST.
set(targets ON)
if(TINY)
  set(targets OFF)
endif()
file(MAKE_DIRECTORY ${WORK})
foreach(kind durations acoustics)
  set(list ${PAIRS}/test_${kind}.list)
  if(FIRST)
    file(STRINGS ${list} names)
    list(SUBLIST names 0 ${FIRST} names)
    list(TRANSFORM names PREPEND "${PAIRS}/")
    string(REPLACE ";" "\n" names "${names}")
    set(list ${WORK}/test_${kind}.list)
    file(WRITE ${list} "${names}\n")
    set(targets OFF)
  endif()
  execute_process(COMMAND ${EMULATOR} ${TRAINER} --evaluate --kind=${kind} ${MODELS}/${kind}.model
                          ${list}
                  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors)
  message("${output}")
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "lstm_trainer --evaluate --kind=${kind} failed:\n${errors}")
  endif()
  string(APPEND figures "${output}")
endforeach()

set(number "[0-9]+(\\.[0-9]+)?")
# name;the checked value (VALUE or RATIO);its limit
foreach(check "mel-cepstral distortion;RATIO;0.6" "F0 RMSE;RATIO;0.5" "voicing error;VALUE;10"
              "phone duration RMSE;RATIO;0.8")
  list(GET check 0 name)
  list(GET check 1 which)
  list(GET check 2 limit)
  set(line "${name}: (${number}) [^ ]+ \\(mean predictor (${number}) [^,]+, ratio (${number})\\)")
  if(NOT figures MATCHES "${line}")
    message(FATAL_ERROR "no finite figure \"${name}\" in:\n${figures}")
  endif()
  if(which STREQUAL "RATIO")
    set(value ${CMAKE_MATCH_5})
  else()
    set(value ${CMAKE_MATCH_1})
  endif()
  if(targets AND value GREATER limit)
    message(FATAL_ERROR "${name}: ${value} is above the target ${limit}")
  endif()
endforeach()
