# tts_cli --print over the default definition and the build's English data:
# words, ids and phonemes, one line per sentence of the arguments or of
# standard input (the last one without a line end), of a --markup request,
# an empty line and status 1 for a sentence the engine fails, and status 2
# with the usage for a bad value and for accents on a definition without an
# accent stage.
# Run as: cmake -DTTS_CLI=<tts_cli> [-DTTS_CLI_EMULATOR=<emulator>] -P print_test.cmake
# (a cross build runs tts_cli through its emulator).
function(expect_run name expected_status expected_output)
  execute_process(COMMAND ${TTS_CLI_EMULATOR} ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE output
                  ERROR_VARIABLE errors)
  if(NOT status EQUAL expected_status OR NOT output STREQUAL expected_output)
    message(FATAL_ERROR "${name}: status ${status} (expected ${expected_status}), output\n"
                        "[${output}]\nexpected\n[${expected_output}]\nstandard error:\n${errors}")
  endif()
  set(last_errors "${errors}" PARENT_SCOPE)
endfunction()

expect_run(words 0 "hello world\n" ${TTS_CLI} --print=words Hello world)
expect_run(phonemes 0 "hh ax0 l ow1 | w er1 l d\n" ${TTS_CLI} --print=phonemes "Hello world")
expect_run(ids 0 "hello world\n" ${TTS_CLI} --print=ids Hello world)
expect_run(two_sentences 0 "hello world\nthe three cats\n" ${TTS_CLI} --print=words
           "Hello world. The 3 cats")

set(work ${CMAKE_CURRENT_BINARY_DIR}/tts_cli_print_test)
file(MAKE_DIRECTORY ${work})
file(WRITE ${work}/sentences.txt "Hello world.\nDr. Smith lives at 12 Main St.\n\nThe 3 cats")
expect_run(sentences 0
           "hello world\ndoctor smith lives at twelve main street\nthe three cats\n"
           ${TTS_CLI} --print=words - INPUT_FILE ${work}/sentences.txt)
file(WRITE ${work}/markup.txt "say { text: \"Hello\" } say { text: \"world\" voicemod { dur_scale: 1.5 } }\n")
expect_run(markup 0 "hello world\n" ${TTS_CLI} --print=words --markup=${work}/markup.txt)

# A definition whose event stage is fed the sentence itself fails every
# request.
file(WRITE ${work}/failing.pbtxt
     "stream { name: 'input' classname: 'CopyStream' }\n"
     "stream { name: 'controller_events' classname: 'Sonel2UtteranceToEventStream' }\n"
     "connect { from: 'input' to: 'controller_events' }\n")
expect_run(failure 1 "\n\n\n" ${TTS_CLI} --pipeline=${work}/failing.pbtxt --print=words -
           INPUT_FILE ${work}/sentences.txt)
string(FIND "${last_errors}" "tts_cli: the engine failed on \"Hello world.\"" at)
if(at EQUAL -1)
  message(FATAL_ERROR "failure: no message on standard error:\n${last_errors}")
endif()

expect_run(bad_value 2 "" ${TTS_CLI} --print=syllables Hello)
string(FIND "${last_errors}" "usage: tts_cli" at)
if(at EQUAL -1)
  message(FATAL_ERROR "bad_value: no usage on standard error:\n${last_errors}")
endif()
expect_run(accents_without_accent_stage 2 "" ${TTS_CLI} --print=accents Hello)
string(FIND "${last_errors}" "tts_cli: --print=accents needs a definition with an accent stage" at)
if(at EQUAL -1)
  message(FATAL_ERROR "accents: no message on standard error:\n${last_errors}")
endif()
