# tts_cli on SSML: the words --print=words gives for each element (one
# table: a document and the line it prints), the marks file, the speaking
# controls' bad values, and each bad document refused with its message,
# status 2 and no WAV written.
# Run as: cmake -DTTS_CLI=<tts_cli> [-DTTS_CLI_EMULATOR=<emulator>] -DWORK=<dir>
#               [-DJA_FRONT_END=<Japanese front-end definition>] -P ssml_test.cmake
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})

# name | SSML | the printed line (a regular expression) [| a warning on
# standard error]
set(cases
  "break time|<speak>Hello <break time=\"300ms\"/> world</speak>|^hello world\n$"
  "say-as characters|<speak><say-as interpret-as=\"characters\">ABC</say-as></speak>|^a b c\n$"
  "say-as date mdy|<speak><say-as interpret-as=\"date\" format=\"mdy\">12/31/2026</say-as></speak>|^december thirty first twenty twenty six\n$"
  "sub alias|<speak><sub alias=\"World Wide Web\">WWW</sub></speak>|^world wide web\n$"
  "say-as ordinal|<speak>the <say-as interpret-as=\"ordinal\">3rd</say-as></speak>|^the third\n$"
  "say-as currency|<speak><say-as interpret-as=\"currency\">$12.50</say-as></speak>|^twelve dollars and fifty cents\n$"
  "unknown interpret-as|<speak><say-as interpret-as=\"poem\">roses</say-as></speak>|^roses\n$"
  "skipped element|<speak><voice name=\"x\">hello</voice></speak>|^hello\n$"
  "sentences|<speak><s>One.</s><s>Two.</s></speak>|^one\ntwo\n$"
  "say-as time|<speak><say-as interpret-as=\"time\">3:45pm</say-as></speak>|^three forty five p m\n$"
  "say-as measure|<speak><say-as interpret-as=\"measure\">5kg</say-as></speak>|^five kilograms\n$"
  "metadata and desc|<speak>A <metadata><x>secret</x></metadata>b <audio src=\"x.wav\"><desc>ring</desc>bell</audio></speak>|^a b bell\n$"
  "inside a word|<speak>re<emphasis>mark</emphasis>able to<break/>day</speak>|^remarkable today\n$"
  "phoneme word|<speak><phoneme alphabet=\"ipa\" ph=\"təˈmɑːtoʊ\">tomato</phoneme></speak>|^tomato\n$"
  "namespace prefix|<ssml:speak xmlns:ssml=\"http://www.w3.org/2001/10/synthesis\"><ssml:s>Hello there</ssml:s></ssml:speak>|^hello there\n$"
  "combining ipa|<speak><phoneme alphabet=\"ipa\" ph=\"təˈme̥ɪtoʊ\">tomato</phoneme></speak>|^tomato\n$"
  "say-as time hms24|<speak><say-as interpret-as=\"time\" format=\"hms24\">3:45pm</say-as> or 4pm</speak>|^fifteen forty five or four p m\n$"
  "say-as time hm24|<speak><say-as interpret-as=\"time\" format=\"hm24\">12:15am</say-as> <say-as interpret-as=\"time\" format=\"h24\">9am</say-as></speak>|^zero fifteen nine hundred\n$"
  "say-as time hms12|<speak><say-as interpret-as=\"time\" format=\"hms12\">15:45</say-as> or 15:45</speak>|^three forty five p m or fifteen forty five\n$"
  "say-as time hm12|<speak><say-as interpret-as=\"time\" format=\"hm12\">0:30</say-as> <say-as interpret-as=\"time\" format=\"hm12\">12:00</say-as></speak>|^twelve thirty a m twelve p m\n$"
  "say-as time unknown format|<speak><say-as interpret-as=\"time\" format=\"hx24\">3:45pm</say-as></speak>|^three forty five p m\n$|format \"hx24\" is not known"
  "say-as time detail|<speak><say-as interpret-as=\"time\" detail=\"2\">3:45pm</say-as></speak>|^three forty five p m\n$|detail \"2\" is not honoured"
  "say-as currency format|<speak><say-as interpret-as=\"currency\" format=\"EUR\">12.50</say-as> <say-as interpret-as=\"currency\" format=\"gbp\">-3</say-as></speak>|^twelve euros and fifty cents minus three pounds\n$"
  "say-as currency unknown format|<speak><say-as interpret-as=\"currency\" format=\"SEK\">5</say-as></speak>|^five\n$|format \"SEK\" is not a currency this engine names"
  "say-as telephone format 1|<speak><say-as interpret-as=\"telephone\" format=\"1\">212-555-0147</say-as></speak>|^two one two five five five oh one four seven\n$"
  "say-as telephone other code|<speak><say-as interpret-as=\"telephone\" format=\"39\">555-0147</say-as></speak>|^five five five oh one four seven\n$|format \"39\" is not honoured"
  "say-as measure format|<speak><say-as interpret-as=\"measure\" format=\"kg\">5kg</say-as></speak>|^five kilograms\n$|format \"kg\" is not honoured")
foreach(row IN LISTS cases)
  string(REPLACE "|" ";" fields "${row}")
  list(GET fields 0 name)
  list(GET fields 1 ssml)
  list(GET fields 2 expected)
  set(warning "")
  list(LENGTH fields field_count)
  if(field_count GREATER 3)
    list(GET fields 3 warning)
  endif()
  execute_process(COMMAND ${TTS_CLI_EMULATOR} ${TTS_CLI} --print=words "${ssml}"
                  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors)
  if(NOT status EQUAL 0 OR NOT output MATCHES "${expected}")
    message(FATAL_ERROR "${name}: status ${status}, printed [${output}], expected ${expected}\n${errors}")
  endif()
  if(warning)
    string(FIND "${errors}" "${warning}" at)
    if(at EQUAL -1)
      message(FATAL_ERROR "${name}: standard error [${errors}], expected ${warning}")
    endif()
  endif()
endforeach()

# The phonemes of an IPA pronunciation, as the voice's phoneme set.
execute_process(COMMAND ${TTS_CLI_EMULATOR} ${TTS_CLI} --print=phonemes
                        "<speak><phoneme alphabet=\"ipa\" ph=\"təˈmɑːtoʊ\">tomato</phoneme></speak>"
                RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors)
if(NOT status EQUAL 0 OR NOT output STREQUAL "t ax0 m aa1 t ow0\n")
  message(FATAL_ERROR "phoneme ipa: status ${status}, printed [${output}]\n${errors}")
endif()

# A Japanese document: a break and letters said as characters.
if(JA_FRONT_END)
  execute_process(COMMAND ${TTS_CLI_EMULATOR} ${TTS_CLI} --print=words --pipeline=${JA_FRONT_END}
                          "<speak xml:lang=\"ja-JP\">今日は<break time=\"500ms\"/>良い天気です。<say-as interpret-as=\"characters\">ABC</say-as>です。</speak>"
                  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors)
  if(NOT status EQUAL 0 OR NOT output STREQUAL "きょー わ よい てんき です\nえー びー しー です\n")
    message(FATAL_ERROR "japanese: status ${status}, printed [${output}]\n${errors}")
  endif()
endif()

# The marks file: a name, a tab and the time, in document order.
execute_process(COMMAND ${TTS_CLI_EMULATOR} ${TTS_CLI} --output=${WORK}/marks.wav --marks=${WORK}/marks.txt
                        "<speak><mark name=\"a\"/>Hello <mark name=\"b\"/>world.</speak>"
                RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors)
file(READ ${WORK}/marks.txt marks)
if(NOT status EQUAL 0 OR NOT marks MATCHES "^a\t0\\.[0-9][0-9][0-9]\nb\t0\\.[0-9][0-9][0-9]\n$")
  message(FATAL_ERROR "marks: status ${status}, marks [${marks}]\n${errors}")
endif()

# Bad documents and values: status 2, the message, no WAV.
set(bad
  "not well formed|<speak>\n<s>Hello</speak>|SSML is not well formed at line 2, column"
  "unknown rate|<speak><prosody rate=\"fastish\">Hi</prosody></speak>|<prosody> has an unknown rate value \"fastish\""
  "unknown time|<speak>Hi <break time=\"soon\"/></speak>|<break> has an unknown time value \"soon\""
  "entities|<!DOCTYPE speak [<!ENTITY a \"ha\">]><speak>x</speak>|declares an entity")
foreach(row IN LISTS bad)
  string(REPLACE "|" ";" fields "${row}")
  list(GET fields 0 name)
  list(GET fields 1 ssml)
  list(GET fields 2 expected)
  execute_process(COMMAND ${TTS_CLI_EMULATOR} ${TTS_CLI} --output=${WORK}/bad.wav --ssml "${ssml}"
                  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors)
  string(FIND "${errors}" "${expected}" at)
  if(NOT status EQUAL 2 OR at EQUAL -1 OR EXISTS ${WORK}/bad.wav)
    message(FATAL_ERROR "${name}: status ${status}, standard error [${errors}], expected ${expected}")
  endif()
endforeach()
foreach(option "--rate=5" "--pitch=0.1" "--volume=2" "--rate=fast")
  execute_process(COMMAND ${TTS_CLI_EMULATOR} ${TTS_CLI} --output=${WORK}/bad.wav ${option} Hello
                  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors)
  if(NOT status EQUAL 2 OR NOT errors MATCHES "bad value of" OR EXISTS ${WORK}/bad.wav)
    message(FATAL_ERROR "${option}: status ${status}, standard error [${errors}]")
  endif()
endforeach()
