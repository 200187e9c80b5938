# tts_cli over slt_text.pbtxt (beside the voice) and the build's English data: the
# WAV of one sentence must be 16-bit mono audio at the slt voice's 32000 Hz
# that sounds like speech: at least half a second long, loud (a tenth of
# the samples at 1024 or more in magnitude), with no sample near full scale
# (32512 or more in magnitude) and quiet in its first 20 ms (the leading
# pause).
# Run as: cmake -DTTS_CLI=<tts_cli> [-DTTS_CLI_EMULATOR=<emulator>] -DPIPELINE=<definition> -DDATA=<dir>
#               -DOUTPUT=<wav> -P hmm_speech_test.cmake
execute_process(COMMAND ${TTS_CLI_EMULATOR} ${TTS_CLI} --pipeline=${PIPELINE} --search_path=${DATA}
                        --output=${OUTPUT} "Hello world, the quick brown fox jumps."
                RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "tts_cli failed (${status}):\n${output}\n${errors}")
endif()
if(NOT output MATCHES "TTS_EVENT_AUDIO_FINISHED.* samples at 32000 Hz")
  message(FATAL_ERROR "no audio event at 32000 Hz:\n${output}")
endif()

file(READ ${OUTPUT} wav HEX)
string(SUBSTRING "${wav}" 0 8 riff)
string(SUBSTRING "${wav}" 44 4 channels)
string(SUBSTRING "${wav}" 48 8 rate)
string(SUBSTRING "${wav}" 68 4 bits)
if(NOT riff STREQUAL "52494646" OR NOT channels STREQUAL "0100" OR
   NOT rate STREQUAL "007d0000" OR NOT bits STREQUAL "1000")
  message(FATAL_ERROR "not a 16-bit mono WAV at 32000 Hz: ${riff} ${channels} ${rate} ${bits}")
endif()
string(FIND "${wav}" "64617461" data)
if(data LESS 0)
  message(FATAL_ERROR "no data chunk")
endif()
math(EXPR first "${data} + 16")
string(SUBSTRING "${wav}" ${first} -1 samples)
# Each sample is four hex digits, low byte first; the high byte tells the
# magnitude.
string(REGEX MATCHALL "...." pairs "${samples}")
list(LENGTH pairs count)
if(count LESS 16000)
  message(FATAL_ERROR "only ${count} samples")
endif()
set(loud 0)
set(clipped 0)
set(leading_loud 0)
set(index 0)
foreach(pair IN LISTS pairs)
  string(SUBSTRING "${pair}" 2 2 high)
  if(NOT high MATCHES "^(00|01|02|03|ff|fe|fd|fc)$")
    math(EXPR loud "${loud} + 1")
    if(index LESS 640)
      math(EXPR leading_loud "${leading_loud} + 1")
    endif()
  endif()
  if(high MATCHES "^(7f|80)$")
    math(EXPR clipped "${clipped} + 1")
  endif()
  math(EXPR index "${index} + 1")
endforeach()
math(EXPR loud_permille "1000 * ${loud} / ${count}")
math(EXPR clipped_permille "1000 * ${clipped} / ${count}")
message(STATUS "${count} samples, ${loud_permille} per mille loud, "
               "${clipped_permille} per mille at full scale")
if(loud_permille LESS 100)
  message(FATAL_ERROR "too quiet for speech: ${loud_permille} per mille loud")
endif()
if(clipped GREATER 0)
  message(FATAL_ERROR "clipped: ${clipped} samples near full scale")
endif()
if(leading_loud GREATER 0)
  message(FATAL_ERROR "the leading pause is not quiet (${leading_loud} loud samples)")
endif()
