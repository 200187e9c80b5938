# A text without a word to speak ("... ?!", Japanese "「」。") on every
# shipped road that exists in the build: the run succeeds and its result
# line says that the text has no words, never that the pipeline makes no
# audio; a sentence of words gets no such remark. (The buffered requests of
# the vocoder roads, LSTM, carry no words in their events, so those roads
# are run whole.)
# Run as: cmake -DTTS_CLI=<tts_cli> [-DTTS_CLI_EMULATOR=<emulator>] -DDATA=<build>/data
#               -DSOURCE_DATA=<voices/en-US> -DWORK=<dir> -P wordless_test.cmake
file(MAKE_DIRECTORY ${WORK})
# definition | search path | mode
set(roads
    "${SOURCE_DATA}/default_pipeline.pbtxt|${DATA}/en-US|"
    "${SOURCE_DATA}/slt_embedded_pipeline.pbtxt|${DATA}/en-US|--buffered"
    "${DATA}/en-US/hmm/slt_me_text.pbtxt|${DATA}/en-US/hmm|"
    "${DATA}/en-US/hmm/slt_corvane_embedded_pipeline.pbtxt|${DATA}/en-US/hmm|--buffered"
    "${DATA}/en-US/lstm/lstm_pipeline.pbtxt|${DATA}/en-US|"
    "${DATA}/en-US/lstm/lstm_streaming_pipeline.pbtxt|${DATA}/en-US|"
    "${DATA}/en-US/unit/slt_unit_pipeline.pbtxt|${DATA}/en-US|"
    "${DATA}/en-US/unit/slt_unit_stages_pipeline.pbtxt|${DATA}/en-US|--buffered"
    "${DATA}/en-US/unit/slt_vantok_pipeline.pbtxt|${DATA}/en-US|"
    "${DATA}/en-US/unit/slt_pimlo_pipeline.pbtxt|${DATA}/en-US|--buffered"
    "${DATA}/en-US/unit/slt_velkor_stages_pipeline.pbtxt|${DATA}/en-US|"
    "${DATA}/ja-JP/ja_pipeline.pbtxt|${DATA}/ja-JP|"
    "${DATA}/ja-JP/ja_embedded_pipeline.pbtxt|${DATA}/ja-JP|--buffered")
set(ran 0)
foreach(road IN LISTS roads)
  string(REPLACE "|" ";" road "${road}")
  list(GET road 0 definition)
  list(GET road 1 search_path)
  list(LENGTH road fields)
  set(mode)
  if(fields GREATER 2)
    list(GET road 2 mode)
  endif()
  if(NOT EXISTS ${definition})
    continue()
  endif()
  if(definition MATCHES "ja-JP")
    set(wordless "「」。")
    set(words "今日は晴れです。")
  else()
    set(wordless "... ?!")
    set(words "Hello there.")
  endif()
  foreach(text "${wordless}" "${words}")
    execute_process(COMMAND ${TTS_CLI_EMULATOR} ${TTS_CLI} --pipeline=${definition}
                            --search_path=${search_path} ${mode} --output=${WORK}/wordless.wav
                            "${text}"
                    RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors TIMEOUT 120)
    string(FIND "${output}" "(the text has no words to speak)" remark)
    string(FIND "${output}" "no stage of this pipeline makes audio" false_remark)
    if(NOT status EQUAL 0 OR NOT false_remark EQUAL -1 OR
       (text STREQUAL wordless AND remark EQUAL -1) OR
       (text STREQUAL words AND NOT remark EQUAL -1))
      message(FATAL_ERROR "${definition} ${mode} on \"${text}\" (${status}):\n${output}${errors}")
    endif()
  endforeach()
  math(EXPR ran "${ran} + 1")
endforeach()
if(ran EQUAL 0)
  message(FATAL_ERROR "no road to run")
endif()
message(STATUS "${ran} roads")
