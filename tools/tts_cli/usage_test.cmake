# tts_cli as a new user meets it: --help, usage errors that name the
# argument at fault, definitions that are missing, endless, without the
# stream that yields the events, or using a stage of a library tts_cli did
# not use to link. Run as: cmake -DTTS_CLI=<tts_cli> -DWORK=<dir> -P usage_test.cmake
file(MAKE_DIRECTORY ${WORK})
file(WRITE ${WORK}/no_events.pbtxt "stream { name: 'input' classname: 'CopyStream' }\n")
file(WRITE ${WORK}/labels.pbtxt
     "stream { name: 'input' classname: 'CopyStream' }\n"
     "stream { name: 'labels' classname: 'EnglishFullContextLabelStream' }\n"
     "stream { name: 'controller_events' classname: 'CopyStream' }\n"
     "connect { from: 'input' to: 'labels' }\n"
     "connect { from: 'labels' to: 'controller_events' }\n")

# name; expected status; text that standard output (OUT) or standard error
# (ERR) must hold; the arguments.
function(expect_run name expected_status stream expected)
  execute_process(COMMAND ${TTS_CLI_EMULATOR} ${TTS_CLI} ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE output
                  ERROR_VARIABLE errors TIMEOUT 60)
  if(stream STREQUAL "OUT")
    set(text "${output}")
  else()
    set(text "${errors}")
  endif()
  string(FIND "${text}" "${expected}" at)
  if(NOT status EQUAL expected_status OR at EQUAL -1)
    message(FATAL_ERROR "${name}: status ${status} (expected ${expected_status}); expected "
                        "[${expected}] in ${stream}\nstandard output:\n${output}\n"
                        "standard error:\n${errors}")
  endif()
  string(FIND "${errors}" "Attempt to instantiate unregistered class" unregistered)
  if(NOT unregistered EQUAL -1)
    message(FATAL_ERROR "${name}: a stage was not linked:\n${errors}")
  endif()
endfunction()

expect_run(help 0 OUT "usage: tts_cli" --help)
expect_run(short_help 0 OUT "usage: tts_cli" -h)
# --help names every option, one line each, and gives examples.
foreach(option "<text>... " "--pipeline=<definition> " "--search_path=<dir> " "--output=<wav> "
               "--buffered " "--audio_buffer_size=<n> " "--max_request_bytes=<n> "
               "--labels=<file> " "--markup=<file> " "--print=" "--verbose " "--help "
               "examples:\n  tts_cli \"Hello world\"\n")
  expect_run(help_${option} 0 OUT "${option}" --help)
endforeach()
expect_run(zero_request_size 2 ERR "tts_cli: bad value of --max_request_bytes: \"0\""
           --max_request_bytes=0 Hello)
expect_run(help_among_others 0 OUT "usage: tts_cli" --print=words --help Hello)
expect_run(zero_buffer 2 ERR "tts_cli: bad value of --audio_buffer_size: \"0\"" --audio_buffer_size=0 Hello)
expect_run(unknown_flag 2 ERR "tts_cli: unknown argument --speed=2" --speed=2 Hello)
# Single-dash arguments are options, never text; "--" ends the options.
expect_run(single_dash 2 ERR "tts_cli: unknown argument -o" -o ${WORK}/never.wav Hello)
expect_run(empty_output 2 ERR "tts_cli: --output needs a file name (- for standard output)"
           --output= Hello)
expect_run(value_after_name 0 OUT "written to ${WORK}/separate.wav" --output ${WORK}/separate.wav
           Hello)
expect_run(text_after_options_end 0 OUT "written to ${WORK}/dashes.wav" --output=${WORK}/dashes.wav
           -- -5 degrees)
# A sentence longer than a request may be goes in pieces between words.
expect_run(long_sentence 0 OUT "sentence 3: \"you\"" --verbose --max_request_bytes=20
           --output=${WORK}/pieces.wav "Hello there my friend how are you")
expect_run(whole_buffer_size 2 ERR "tts_cli: --audio_buffer_size needs --buffered"
           --audio_buffer_size=512 Hello)
# A label file for a text definition is refused, never spoken as text.
file(WRITE ${WORK}/hello.lab "x^x-sil+hh=ax\n")
expect_run(labels_for_text 2 ERR "default_pipeline.pbtxt speaks text, not labels"
           --pipeline=${CMAKE_CURRENT_LIST_DIR}/../../voices/en-US/default_pipeline.pbtxt --labels=${WORK}/hello.lab
           --output=${WORK}/never.wav)
if(EXISTS ${WORK}/never.wav)
  message(FATAL_ERROR "a refused run wrote its WAV")
endif()
# (CMake drops an empty argument; blanks are as empty.)
expect_run(empty_text 2 ERR "tts_cli: the text is empty" " ")
expect_run(no_text 2 ERR "tts_cli: no text to speak" --buffered)
expect_run(bad_print 2 ERR "tts_cli: bad value of --print: \"syllables\"" --print=syllables Hello)
# --markup: a Sentence in text format, alone.
file(WRITE ${WORK}/bad_markup.txt "say { text: \"Hello\" voicemod { f0_scale: high } }\n")
expect_run(empty_markup 2 ERR "tts_cli: --markup needs a markup file" --markup=)
expect_run(markup_and_text 2 ERR "tts_cli: --markup and text cannot be given together"
           --markup=${WORK}/bad_markup.txt Hello)
# (--markup and --print go together: the bad markup is read.)
expect_run(markup_and_print 1 ERR "is no speech.tts.Sentence in text format"
           --markup=${WORK}/bad_markup.txt --print=words)
expect_run(missing_markup 1 ERR "tts_cli: cannot read the markup: ${WORK}/missing.txt does not exist"
           --markup=${WORK}/missing.txt)
expect_run(bad_markup 1 ERR "is no speech.tts.Sentence in text format"
           --markup=${WORK}/bad_markup.txt)
expect_run(missing_definition 1 ERR
           "tts_cli: the pipeline definition ${WORK}/missing.pbtxt does not exist"
           --pipeline=${WORK}/missing.pbtxt Hello)
expect_run(endless_definition 1 ERR "'/dev/zero': not a regular file" --pipeline=/dev/zero Hello)
expect_run(no_event_stream 1 ERR
           "has no stream named \"controller_events\", which yields the events"
           --pipeline=${WORK}/no_events.pbtxt Hello)
# The label stage fails on its request here, but it is known.
execute_process(COMMAND ${TTS_CLI_EMULATOR} ${TTS_CLI} --pipeline=${WORK}/labels.pbtxt --output=${WORK}/labels.wav Hello
                RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors TIMEOUT 60)
string(FIND "${errors}" "Attempt to instantiate unregistered class" unregistered)
if(NOT unregistered EQUAL -1)
  message(FATAL_ERROR "labels: the label stage was not linked:\n${errors}")
endif()

# A plain run prints its result line and nothing else; --verbose adds the
# events and the engine's informational lines.
execute_process(COMMAND ${TTS_CLI_EMULATOR} ${TTS_CLI} --output=${WORK}/quiet.wav "Hello world"
                RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors TIMEOUT 60)
if(NOT status EQUAL 0 OR NOT errors STREQUAL "" OR
   NOT output MATCHES "^audio: [0-9.]+ seconds \\([0-9]+ samples at 32000 Hz\\) written to [^\n]*quiet.wav\n$")
  message(FATAL_ERROR "a plain run (${status}) printed\n[${output}]\nand\n[${errors}]")
endif()
execute_process(COMMAND ${TTS_CLI_EMULATOR} ${TTS_CLI} --verbose --output=${WORK}/quiet.wav "Hello world"
                RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors TIMEOUT 60)
if(NOT status EQUAL 0 OR NOT output MATCHES "event 1: TTS_EVENT_AUDIO_FINISHED" OR
   NOT errors MATCHES "INFO: ")
  message(FATAL_ERROR "a verbose run (${status}) printed\n[${output}]\nand\n[${errors}]")
endif()

# --output=-: the WAV on standard output, the result line on standard error.
execute_process(COMMAND ${TTS_CLI_EMULATOR} ${TTS_CLI} --output=- "Hello world"
                RESULT_VARIABLE status OUTPUT_FILE ${WORK}/stdout.wav ERROR_VARIABLE errors
                TIMEOUT 60)
if(NOT status EQUAL 0 OR NOT errors MATCHES "^audio: [0-9.]+ seconds \\(([0-9]+) samples at 32000 Hz\\) written to standard output\n$")
  message(FATAL_ERROR "--output=- (${status}):\n${errors}")
endif()
math(EXPR expected_size "44 + 2 * ${CMAKE_MATCH_1}")
file(SIZE ${WORK}/stdout.wav size)
file(READ ${WORK}/stdout.wav riff HEX LIMIT 4)
if(NOT riff STREQUAL "52494646" OR NOT size EQUAL expected_size)
  message(FATAL_ERROR "--output=- wrote ${size} bytes starting ${riff}; expected a WAV of "
                      "${expected_size}")
endif()
