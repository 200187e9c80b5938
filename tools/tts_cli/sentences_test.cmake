# tts_cli speaking a text of standard input sentence by sentence: one
# request per sentence ("Dr." does not end one), the first audio reported,
# the WAV written as the audio came holding every sentence's samples (as
# many as the sentences spoken alone, the voice's edges kept in both) with
# the length in its header, and a blank standard input refused with status 2.
# Run as: cmake -DTTS_CLI=<tts_cli> [-DTTS_CLI_EMULATOR=<emulator>] -DWORK=<dir> -P sentences_test.cmake
file(MAKE_DIRECTORY ${WORK})
set(sentences "Hello world." "Dr. Smith is here." "The 3 cats sat.")
string(REPLACE ";" " " text "${sentences}")
file(WRITE ${WORK}/text.txt "${text}\n")

# The sample count of a finished run's "audio:" line.
function(samples_of output variable)
  if(NOT output MATCHES "audio: [0-9.]+ seconds \\(([0-9]+) samples at 32000 Hz\\)")
    message(FATAL_ERROR "no audio line in\n${output}")
  endif()
  set(${variable} ${CMAKE_MATCH_1} PARENT_SCOPE)
endfunction()

execute_process(COMMAND ${TTS_CLI_EMULATOR} ${TTS_CLI} --verbose --buffered --keep-edges
                        --output=${WORK}/text.wav -
                INPUT_FILE ${WORK}/text.txt RESULT_VARIABLE status OUTPUT_VARIABLE output
                ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "status ${status}\n${output}\n${errors}")
endif()
set(expected "(3 sentences)" "sentence 1: \"Hello world.\"" "sentence 2: \"Dr. Smith is here.\""
             "sentence 3: \"The 3 cats sat.\"" "first audio after")
foreach(piece IN LISTS expected)
  string(FIND "${output}" "${piece}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "no \"${piece}\" in\n${output}")
  endif()
endforeach()
string(REGEX MATCHALL "TTS_EVENT_AUDIO_FINISHED" finished "${output}")
list(LENGTH finished requests)
if(NOT requests EQUAL 3)
  message(FATAL_ERROR "${requests} finished requests (expected 3)\n${output}")
endif()
samples_of("${output}" total)

# The header's data length (bytes 40 to 43, little-endian) and the size.
file(SIZE ${WORK}/text.wav size)
file(READ ${WORK}/text.wav header HEX OFFSET 40 LIMIT 4)
string(REGEX REPLACE "(..)(..)(..)(..)" "\\4\\3\\2\\1" header "${header}")
math(EXPR data_bytes "0x${header}")
math(EXPR expected_bytes "2 * ${total}")
math(EXPR expected_size "44 + 2 * ${total}")
if(NOT data_bytes EQUAL expected_bytes OR NOT size EQUAL expected_size)
  message(FATAL_ERROR "WAV of ${size} bytes with ${data_bytes} data bytes; ${total} samples")
endif()

set(alone 0)
foreach(sentence IN LISTS sentences)
  execute_process(COMMAND ${TTS_CLI_EMULATOR} ${TTS_CLI} --buffered --keep-edges --output=${WORK}/one.wav
                          ${sentence}
                  RESULT_VARIABLE status OUTPUT_VARIABLE output)
  samples_of("${output}" samples)
  math(EXPR alone "${alone} + ${samples}")
endforeach()
if(NOT alone EQUAL total)
  message(FATAL_ERROR "${total} samples together, ${alone} sentence by sentence")
endif()

file(WRITE ${WORK}/blank.txt " \n\n")
execute_process(COMMAND ${TTS_CLI_EMULATOR} ${TTS_CLI} --output=${WORK}/blank.wav -
                INPUT_FILE ${WORK}/blank.txt RESULT_VARIABLE status OUTPUT_QUIET ERROR_QUIET)
if(NOT status EQUAL 2 OR EXISTS ${WORK}/blank.wav)
  message(FATAL_ERROR "blank input: status ${status}")
endif()
