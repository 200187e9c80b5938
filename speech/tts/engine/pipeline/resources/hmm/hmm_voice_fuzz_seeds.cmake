# Seeds of hmm_voice_fuzzer (see cmake/fuzz.cmake): the tiny voice of the
# seed build's tiny_hmm_voice, standard and lossless, each also with one to
# three newlines after its end, so that every form starts in each of the
# harness's four ways of loading (chosen by the size modulo 4). A voice of
# a few kilobytes loads in well under a millisecond, where the converted
# voices of a megabyte beside them (whose many questions reach more of the
# tree code) take the sanitized harness a good part of a second: mutations
# of the tiny voices make up most of the harness's executions.
set(tool ${SEED_BUILD}/bin/tiny_hmm_voice)
if(NOT EXISTS ${tool})
  message(STATUS "${tool} not found: hmm_voice_fuzzer has no tiny voice seeds")
  return()
endif()
foreach(form standard lossless)
  set(seed ${SEEDS}/tiny_${form}.voice)
  if(form STREQUAL lossless)
    set(options --lossless)
  else()
    set(options)
  endif()
  execute_process(COMMAND ${tool} ${options} ${seed} RESULT_VARIABLE status
                  OUTPUT_QUIET ERROR_QUIET)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${tool} ${options} ${seed} failed (${status})")
  endif()
  set(pad "")
  foreach(count 1 2 3)
    string(APPEND pad "\n")
    file(COPY_FILE ${seed} ${SEEDS}/tiny_${form}_${count}.voice)
    file(APPEND ${SEEDS}/tiny_${form}_${count}.voice "${pad}")
  endforeach()
endforeach()
