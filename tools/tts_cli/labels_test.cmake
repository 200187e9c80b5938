# tts_cli --labels over the label definitions the build copies beside the
# converted voices. Run as:
#   cmake -DTTS_CLI=<tts_cli> -DDATA=<build>/data -DTESTDATA=<dir> -DOUT=<dir>
#         -DHELLO_LABELS=<labels of "hello world">
#         [-DWITH_SLT=ON] [-DWITH_M001=ON] -P labels_test.cmake
#
# Argument cases (whatever voices exist): labels with text, an empty
# --labels and labels with --print are bad arguments (status 2); a missing
# or malformed label file fails (status 1). With slt: both slt definitions,
# buffered with chunks of at most 1000 samples, give a pronunciation event,
# chunks within the size and a finished event at 32000 Hz, and the same
# sample count; the full one also speaks whole. With m001: the first
# utterance of an HTK master label file speaks.

function(run_cli status_var output_var)
  execute_process(COMMAND ${TTS_CLI_EMULATOR} ${TTS_CLI} ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE output
                  ERROR_VARIABLE errors)
  set(${status_var} ${status} PARENT_SCOPE)
  set(${output_var} "${output}${errors}" PARENT_SCOPE)
endfunction()

function(expect_status expected)
  run_cli(status output ${ARGN})
  if(NOT status EQUAL expected)
    message(FATAL_ERROR "tts_cli ${ARGN}: status ${status}, expected ${expected}:\n${output}")
  endif()
endfunction()

set(hello ${HELLO_LABELS})
expect_status(2 --labels=${hello} hello)
expect_status(2 --labels=)
expect_status(2 --labels=${hello} --print=words)
file(WRITE ${OUT}/bad.lab "x-a+y\n1 2 3 4\n")
file(WRITE ${OUT}/empty.lab "\n\n")
if(WITH_SLT)
  set(pipeline --pipeline=${DATA}/en-US/hmm/slt_labels.pbtxt)
else()
  set(pipeline)
endif()
foreach(file missing.lab bad.lab empty.lab)
  expect_status(1 ${pipeline} --labels=${OUT}/${file} --output=${OUT}/never.wav)
endforeach()
if(EXISTS ${OUT}/never.wav)
  message(FATAL_ERROR "a failed request wrote its WAV")
endif()

# The samples of a buffered run, checking its events.
function(buffered_samples definition out_var)
  run_cli(status output --verbose --pipeline=${definition} --labels=${hello} --buffered
          --audio_buffer_size=1000 --output=${OUT}/labels.wav)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${definition}: status ${status}:\n${output}")
  endif()
  if(NOT output MATCHES "event 1: TTS_EVENT_PRONUNCIATIONS_READY[^\n]* 10 specification")
    message(FATAL_ERROR "${definition}: no pronunciation event first:\n${output}")
  endif()
  if(NOT output MATCHES "first audio after [0-9.]+ ms")
    message(FATAL_ERROR "${definition}: no time to the first audio:\n${output}")
  endif()
  string(REGEX MATCHALL "TTS_EVENT_AUDIO_[A-Z_]+[^\n]*, [0-9]+ samples at [0-9]+ Hz" chunks
         "${output}")
  list(LENGTH chunks count)
  if(count LESS 2)
    message(FATAL_ERROR "${definition}: not streamed in chunks:\n${output}")
  endif()
  set(total 0)
  set(index 0)
  foreach(chunk IN LISTS chunks)
    math(EXPR index "${index} + 1")
    string(REGEX REPLACE ".*, ([0-9]+) samples at ([0-9]+) Hz" "\\1;\\2" numbers "${chunk}")
    list(GET numbers 0 samples)
    list(GET numbers 1 rate)
    if(samples GREATER 1000 OR NOT rate EQUAL 32000)
      message(FATAL_ERROR "${definition}: chunk of ${samples} samples at ${rate} Hz")
    endif()
    if(index EQUAL count AND NOT chunk MATCHES "^TTS_EVENT_AUDIO_FINISHED")
      message(FATAL_ERROR "${definition}: the last chunk is not the finished event")
    endif()
    math(EXPR total "${total} + ${samples}")
  endforeach()
  set(${out_var} ${total} PARENT_SCOPE)
endfunction()

if(WITH_SLT)
  buffered_samples(${DATA}/en-US/hmm/slt_labels.pbtxt full)
  buffered_samples(${DATA}/en-US/hmm/slt_labels_embedded.pbtxt embedded)
  message(STATUS "buffered: ${full} samples full, ${embedded} embedded")
  if(full LESS 16000 OR NOT full EQUAL embedded)
    message(FATAL_ERROR "buffered sample counts: ${full} full, ${embedded} embedded")
  endif()
  run_cli(status output --verbose --pipeline=${DATA}/en-US/hmm/slt_labels.pbtxt --labels=${hello}
          --output=${OUT}/slt_labels.wav)
  if(NOT status EQUAL 0 OR
     NOT output MATCHES "event 1: TTS_EVENT_AUDIO_FINISHED[^\n]*, [0-9]+ samples at 32000 Hz")
    message(FATAL_ERROR "whole synthesis from labels failed (${status}):\n${output}")
  endif()
  # The largest buffer size a request may name: one chunk of all the
  # samples, with memory for those samples only.
  run_cli(status output --verbose --pipeline=${DATA}/en-US/hmm/slt_labels.pbtxt --labels=${hello}
          --buffered --audio_buffer_size=2147483647 --output=${OUT}/one_chunk.wav)
  if(NOT status EQUAL 0 OR
     NOT output MATCHES "TTS_EVENT_AUDIO_FINISHED[^\n]*, ${full} samples at 32000 Hz")
    message(FATAL_ERROR "one chunk of ${full} samples expected (${status}):\n${output}")
  endif()
  # The embedded voice refuses a whole request and says why.
  run_cli(status output --pipeline=${DATA}/en-US/hmm/slt_labels_embedded.pbtxt --labels=${hello}
          --output=${OUT}/embedded_whole.wav)
  if(NOT status EQUAL 1 OR NOT output MATCHES
     "tts_cli: the engine failed after 0 event\\(s\\): [^\n]*the embedded voice serves buffered requests only; use --buffered\n")
    message(FATAL_ERROR "an embedded whole request (${status}):\n${output}")
  endif()
  # A label file beyond the default request size (the 100-word paragraph
  # twice: 682 labels, over 64 KiB) speaks as one request; the limit a host
  # sets still holds.
  if(EXISTS ${PARAGRAPH_LABELS})
    file(READ ${PARAGRAPH_LABELS} paragraph)
    file(WRITE ${OUT}/long.lab "${paragraph}${paragraph}")
    file(SIZE ${OUT}/long.lab bytes)
    file(STRINGS ${OUT}/long.lab long_labels)
    list(LENGTH long_labels count)
    if(bytes LESS 65537 OR count LESS 518)
      message(FATAL_ERROR "the long label file has ${count} labels of ${bytes} bytes")
    endif()
    run_cli(status output --pipeline=${DATA}/en-US/hmm/slt_labels.pbtxt --labels=${OUT}/long.lab
            --output=${OUT}/long.wav)
    if(NOT status EQUAL 0 OR NOT output MATCHES "audio: [0-9.]+ seconds \\(([0-9]+) samples")
      message(FATAL_ERROR "${count} labels (${status}):\n${output}")
    endif()
    if(CMAKE_MATCH_1 LESS 1000000)
      message(FATAL_ERROR "${count} labels spoke only ${CMAKE_MATCH_1} samples")
    endif()
    run_cli(status output --pipeline=${DATA}/en-US/hmm/slt_labels.pbtxt --labels=${OUT}/long.lab
            --max_request_bytes=65536 --output=${OUT}/limited.wav)
    if(NOT status EQUAL 1 OR NOT output MATCHES "exceeds the maximum request size of 65536 bytes")
      message(FATAL_ERROR "--max_request_bytes=65536 (${status}):\n${output}")
    endif()
  endif()
endif()

if(WITH_M001)
  run_cli(status output --verbose --pipeline=${DATA}/ja-JP/hmm/m001_labels.pbtxt
          --labels=${TESTDATA}/m001_konnichiwa.mlf --output=${OUT}/m001_labels.wav)
  if(NOT status EQUAL 0 OR NOT output MATCHES "request: 24 label\\(s\\)" OR
     NOT output MATCHES "TTS_EVENT_AUDIO_FINISHED[^\n]*, [0-9][0-9][0-9][0-9]+ samples")
    message(FATAL_ERROR "m001 from a master label file failed (${status}):\n${output}")
  endif()
endif()
