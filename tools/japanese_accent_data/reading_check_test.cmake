# The Japanese front end with the accent stage on the developers' judged
# sentences (reading_check.tsv): tts_cli --print=accents, scored by
# score_readings.py against limits just below the figures the build reaches.
# Run as: cmake -DTTS_CLI=<tts_cli> [-DTTS_CLI_EMULATOR=<emulator>] -DPIPELINE=<definition>
#   -DCHECK=<reading_check.tsv> -DSCORER=<score_readings.py> -DWORK=<dir> -P reading_check_test.cmake
file(MAKE_DIRECTORY ${WORK})
file(STRINGS ${CHECK} lines ENCODING UTF-8)
set(sentences "")
foreach(line IN LISTS lines)
  if(line STREQUAL "" OR line MATCHES "^#")
    continue()
  endif()
  string(REGEX REPLACE "\t.*" "" sentence "${line}")
  string(APPEND sentences "${sentence}\n")
endforeach()
file(WRITE ${WORK}/sentences.txt "${sentences}")
execute_process(COMMAND ${TTS_CLI_EMULATOR} ${TTS_CLI} --print=accents --pipeline=${PIPELINE} -
                INPUT_FILE ${WORK}/sentences.txt OUTPUT_FILE ${WORK}/printed.txt
                ERROR_VARIABLE errors RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "tts_cli failed (${status}):\n${errors}")
endif()
execute_process(COMMAND python3 ${SCORER} ${CHECK} ${WORK}/printed.txt
                        --min_sentences=97 --max_mora_errors=1.5 --min_nuclei=87.4
                        --min_nucleus_only=88.2
                OUTPUT_VARIABLE figures RESULT_VARIABLE status)
message("${figures}")
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the judged sentences miss a limit")
endif()
