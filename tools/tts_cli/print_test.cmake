# tts_cli --print over the default definition and the build's English data:
# words, ids and phonemes, one line per sentence of the arguments or of
# standard input (the last one without a line end), of a --markup request,
# an empty line and status 1 for a sentence the engine fails, and status 2
# with the usage for a bad value and for accents on a definition without an
# accent stage; a sentence longer than the longest request cut between its
# words (in Japanese between the tokenizer's words); the LSTM definitions
# printed without their acoustic stages.
# Run as: cmake -DTTS_CLI=<tts_cli> [-DTTS_CLI_EMULATOR=<emulator>]
#               [-DJA_FRONT_END=<Japanese front-end definition>] [-DDATA=<build data>]
#               [-DSOURCE_DATA=<voices/en-US>] -P print_test.cmake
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

# Printing runs no synthesis: the embedded voice, which refuses whole
# requests, prints as the default definition does.
if(SOURCE_DATA AND DATA AND EXISTS ${DATA}/en-US/hmm/slt.voice)
  expect_run(embedded 0 "hello world\n" ${TTS_CLI} --print=words
             --pipeline=${SOURCE_DATA}/slt_embedded_pipeline.pbtxt --search_path=${DATA}/en-US
             Hello world)
endif()
# The LSTM definitions print their front end's words without their
# acoustic stages: a copy whose vocoding stage names no vocoder, which
# cannot speak, prints them too.
foreach(lstm lstm_pipeline lstm_streaming_pipeline)
  if(NOT DATA OR NOT EXISTS ${DATA}/en-US/lstm/${lstm}.pbtxt)
    continue()
  endif()
  expect_run(${lstm} 0 "hello world\n" ${TTS_CLI} --print=words
             --pipeline=${DATA}/en-US/lstm/${lstm}.pbtxt --search_path=${DATA}/en-US Hello world)
  file(READ ${DATA}/en-US/lstm/${lstm}.pbtxt text)
  string(REPLACE "vocoding_ref: \"lstm_vocoding\"" "vocoding_ref: \"no_vocoder\"" text "${text}")
  file(WRITE ${work}/${lstm}_without_vocoder.pbtxt "${text}")
  expect_run(${lstm}_without_vocoder 0 "hello world\n" ${TTS_CLI} --print=words
             --pipeline=${work}/${lstm}_without_vocoder.pbtxt --search_path=${DATA}/en-US Hello world)
  expect_run(${lstm}_without_vocoder_speaking 1 "" ${TTS_CLI} --output=${work}/lstm.wav
             --pipeline=${work}/${lstm}_without_vocoder.pbtxt --search_path=${DATA}/en-US Hello world)
endforeach()

# Long sentences that people write are one request each: one line.
string(REPEAT "私たちは週末に家族と一緒に近くの公園へ出かけて美味しいお弁当を食べながら楽しい時間を過ごしました" 9
       japanese_near_the_bound)
set(whole_english "The licenses for most software and other practical works are designed to take away your freedom to share and change the works, by contrast the General Public License is intended to guarantee your freedom to share and change all versions of a program.")
set(whole_japanese "私たちは週末に家族と一緒に近くの公園へ出かけて美味しいお弁当を食べながら楽しい時間を過ごしましたそして夕方には皆で駅前の喫茶店に寄って温かいコーヒーを飲みました。")
set(whole_japanese_near_the_bound "${japanese_near_the_bound}。")
set(whole_cases english)
if(JA_FRONT_END AND EXISTS "${JA_FRONT_END}")
  list(APPEND whole_cases japanese japanese_near_the_bound)
endif()
foreach(name ${whole_cases})
  set(definition)
  if(name MATCHES "japanese")
    set(definition --pipeline=${JA_FRONT_END})
  endif()
  execute_process(COMMAND ${TTS_CLI_EMULATOR} ${TTS_CLI} --print=words ${definition} "${whole_${name}}"
                  RESULT_VARIABLE status OUTPUT_VARIABLE printed ERROR_VARIABLE errors)
  string(REGEX MATCHALL "\n" lines "${printed}")
  list(LENGTH lines line_count)
  if(NOT status EQUAL 0 OR NOT line_count EQUAL 1)
    message(FATAL_ERROR "${name}: ${line_count} requests (status ${status}):\n[${printed}]\n${errors}")
  endif()
endforeach()

# A sentence longer than the longest request, without any mark, is cut
# between words: its pieces, one line each, hold the words of the same
# sentence sent whole as one request (English, and Japanese, which has no
# spaces, where that front end was built).
string(REPEAT "the old keeper climbed the narrow stairs every evening before the sun went down " 20
       long_english)
string(REPEAT "私たちは週末に家族と一緒に近くの公園へ出かけて美味しいお弁当を食べながら楽しい時間を過ごしました" 12
       long_japanese)
# Compounds that hold particles and kana (天の川, 冷や汗), and long marks,
# are cut only where the tokenizer puts a word boundary (a cut after a
# particle before a kanji fell into 冷や汗 here).
set(compounds "夏の夜に冷や汗をかきながら天の川を見上げた私たちは我が国の山で日の出を待って木の実を拾いひと言も話さずにほんとーにすごーい景色だと思った冷や汗と天の川と日の出の話を我が国の子供たちはほんとーに喜んでひと言ずつ木の実の名前を言った")
string(REPEAT "${compounds}" 11 long_japanese_compounds)
set(long_japanese_compounds "木の実を拾いひと言も話さずにほんとーにすごーい景色だと思った冷や汗と天の川と日の出の話を我が国の子供たちはほんとーに喜んでひと言ずつ木の実の名前を言った${long_japanese_compounds}")
set(long_cases "english")
if(JA_FRONT_END AND EXISTS "${JA_FRONT_END}")
  list(APPEND long_cases "japanese" "japanese_compounds")
endif()
foreach(language ${long_cases})
  set(text "${long_${language}}")
  set(definition)
  if(language MATCHES "japanese")
    set(definition --pipeline=${JA_FRONT_END})
  endif()
  file(WRITE ${work}/long_${language}.txt "say { text: \"${text}\" }\n")
  execute_process(COMMAND ${TTS_CLI_EMULATOR} ${TTS_CLI} --print=words ${definition}
                          --markup=${work}/long_${language}.txt
                  RESULT_VARIABLE status OUTPUT_VARIABLE whole ERROR_VARIABLE errors)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "long ${language} sentence as one request: status ${status}\n${errors}")
  endif()
  execute_process(COMMAND ${TTS_CLI_EMULATOR} ${TTS_CLI} --print=words ${definition} "${text}"
                  RESULT_VARIABLE status OUTPUT_VARIABLE pieces ERROR_VARIABLE errors)
  string(REGEX MATCHALL "\n" lines "${pieces}")
  list(LENGTH lines line_count)
  string(REGEX REPLACE "\n(.)" " \\1" joined "${pieces}")
  if(NOT status EQUAL 0 OR line_count LESS 2 OR NOT joined STREQUAL whole)
    message(FATAL_ERROR "long ${language} sentence in ${line_count} pieces (status ${status}):\n"
                        "[${pieces}]\nas one request:\n[${whole}]\n${errors}")
  endif()
endforeach()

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
