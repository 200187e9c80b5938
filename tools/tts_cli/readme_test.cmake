# The README's quick start as executable documentation: every command of its
# sections "Quick start" and "Speaking with tts_cli", the commands of their
# indented code blocks (split at "&&") and every inline command of their
# prose (a code span starting with "tts_cli " or "build/bin/"), runs from
# the source tree against the build, and fails the test on a non-zero exit,
# an empty WAV (a run without --output writes one of its own here) or a line
# besides the result ("audio: ..."), or, for --print and --help, an empty
# standard output. In a command, "..." is a
# short sentence of its language (Japanese for a ja-JP definition), [x] is x,
# "build/" is the build directory, "tts_cli" is the built tool, "--labels=F"
# a label file written by the section's "--output=F" command and
# "--markup=F" a file holding the section's "say { ... }" example; "tts_cli -"
# reads the sentence from standard input, and "a | b" pipes a into b. The
# commands run in a scratch directory; "tools/" is the source tree's.
#
# Marks in the README (HTML comments, invisible when rendered):
#   <!-- doc test skips: WORD... (why) -->   pieces of code blocks starting
#                                            with one of the words do not run;
#   <!-- doc test: not run (why) -->         the code span right after it
#                                            does not run.
# Every command not run is listed in the test's output with its reason.
#
# Run as: cmake -DSOURCE=<source dir> -DBUILD=<build dir> -DWORK=<dir>
#               [-DREADME=<file>] -P readme_test.cmake
if(NOT README)
  set(README ${SOURCE}/README.md)
endif()
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
file(READ ${README} readme)
# The sections a user runs commands from: the quick start and the one on
# tts_cli right after it.
set(section)
foreach(heading "Quick start" "Speaking with tts_cli")
  string(FIND "${readme}" "\n## ${heading}" begin)
  if(begin EQUAL -1)
    message(FATAL_ERROR "${README} has no \"## ${heading}\" section")
  endif()
  string(SUBSTRING "${readme}" ${begin} -1 part)
  string(SUBSTRING "${part}" 1 -1 part)
  string(FIND "${part}" "\n## " end)
  if(NOT end EQUAL -1)
    string(SUBSTRING "${part}" 0 ${end} part)
  endif()
  string(APPEND section "\n${part}")
endforeach()
# CMake lists split at ";": the README's semicolons are kept as a stand-in.
string(REPLACE ";" "<semicolon>" section "${section}")

set(skip_words)
if(section MATCHES "<!-- doc test skips: ([^(>]*)")
  string(STRIP "${CMAKE_MATCH_1}" words)
  string(REPLACE " " ";" skip_words "${words}")
endif()

set(commands)
set(not_run)
# Code blocks: lines indented by four spaces.
string(REGEX MATCHALL "\n    [^\n]+" code_lines "${section}")
foreach(line IN LISTS code_lines)
  string(STRIP "${line}" line)
  string(REPLACE "&&" ";" pieces "${line}")
  foreach(piece IN LISTS pieces)
    string(STRIP "${piece}" piece)
    string(REGEX MATCH "^[^ ]+" word "${piece}")
    list(FIND skip_words "${word}" skipped)
    if(skipped EQUAL -1)
      list(APPEND commands "${piece}")
    else()
      list(APPEND not_run "${piece} (marked: doc test skips ${word})")
    endif()
  endforeach()
endforeach()
# Inline commands: code spans, a span's line breaks read as spaces.
string(REGEX REPLACE "\n    [^\n]+" "" prose "${section}")
string(REGEX REPLACE "[ \n]+" " " prose "${prose}")
string(REGEX MATCHALL "(<!-- doc test: not run[^>]*--> ?)?`[^`]+`" spans "${prose}")
set(markup_example)
foreach(span IN LISTS spans)
  set(marked OFF)
  if(span MATCHES "^<!--")
    set(marked ON)
    string(REGEX REPLACE "^<!--[^>]*--> ?" "" span "${span}")
  endif()
  string(REGEX REPLACE "^`(.*)`$" "\\1" span "${span}")
  if(span MATCHES "^say \\{")
    set(markup_example "${span}")
  endif()
  if(NOT span MATCHES "^(tts_cli|build/bin/)[^ ]* ")
    continue()
  endif()
  if(marked)
    list(APPEND not_run "${span} (marked: doc test: not run)")
  else()
    list(APPEND commands "${span}")
  endif()
endforeach()
string(REPLACE "<semicolon>" ";" markup_example "${markup_example}")
file(WRITE ${WORK}/markup.txt "${markup_example}\n")

# The commands that write F run first.
set(first)
set(rest)
foreach(command IN LISTS commands)
  if(command MATCHES "--output=F( |$)")
    list(APPEND first "${command}")
  else()
    list(APPEND rest "${command}")
  endif()
endforeach()
set(commands ${first} ${rest})
list(LENGTH commands count)
if(count LESS 5)
  message(FATAL_ERROR "only ${count} commands found in the quick start:\n${commands}")
endif()

set(failures)
set(index 0)
foreach(command IN LISTS commands)
  math(EXPR index "${index} + 1")
  set(line "${command}")
  string(REPLACE "<semicolon>" ";" line "${line}")
  if(line MATCHES "ja-JP")
    string(REPLACE "\"...\"" "\"今日は晴れです。\"" line "${line}")
  else()
    string(REPLACE "\"...\"" "\"Hello there.\"" line "${line}")
  endif()
  string(REGEX REPLACE "\\[(--[a-z_=0-9.]*)\\]" "\\1" line "${line}")
  string(REGEX REPLACE "--output=F( |$)" "--output=${WORK}/labels.lab\\1" line "${line}")
  string(REGEX REPLACE "--labels=F( |$)" "--labels=${WORK}/labels.lab\\1" line "${line}")
  string(REGEX REPLACE "--markup=F( |$)" "--markup=${WORK}/markup.txt\\1" line "${line}")
  string(REGEX REPLACE "(^| |=)build/" "\\1${BUILD}/" line "${line}")
  string(REGEX REPLACE "(^| |=)tools/" "\\1${SOURCE}/tools/" line "${line}")
  string(REGEX REPLACE "^tts_cli " "${BUILD}/bin/tts_cli " line "${line}")
  set(consumer)
  if(line MATCHES "^(.*) \\| (.*)$")
    set(line "${CMAKE_MATCH_1}")
    separate_arguments(consumer UNIX_COMMAND "${CMAKE_MATCH_2}")
    set(consumer COMMAND ${consumer})
  endif()
  separate_arguments(arguments UNIX_COMMAND "${line}")
  set(wav)
  set(input)
  if(line MATCHES "/bin/tts_cli " AND NOT line MATCHES "--(output|print|help)")
    set(wav ${WORK}/command_${index}.wav)
    # Right after the program: after a "--" it would be text.
    list(INSERT arguments 1 --output=${wav})
  endif()
  list(FIND arguments "-" stdin_at)
  if(NOT stdin_at EQUAL -1)
    file(WRITE ${WORK}/input_${index}.txt "Hello there.\n")
    set(input INPUT_FILE ${WORK}/input_${index}.txt)
  endif()
  string(TIMESTAMP started "%s")
  execute_process(COMMAND ${arguments} ${consumer} ${input} WORKING_DIRECTORY ${WORK}
                  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors
                  TIMEOUT 120)
  string(TIMESTAMP ended "%s")
  math(EXPR seconds "${ended} - ${started}")
  set(problem)
  if(NOT status MATCHES "^0(;0)*$")
    set(problem "exit status ${status}")
  elseif(wav)
    file(SIZE ${wav} bytes)
    if(bytes LESS_EQUAL 44)
      set(problem "an empty WAV")
    elseif(NOT errors STREQUAL "" OR NOT output MATCHES "^audio: [^\n]*\n$")
      set(problem "more than the result line")
    endif()
  elseif(line MATCHES "--(print|help)" AND output STREQUAL "")
    set(problem "no output")
  endif()
  if(problem)
    message("FAIL ${command}\n  ran: ${line}\n  ${problem}\n${output}${errors}")
    list(APPEND failures "${command}")
  else()
    message("ok (${seconds} s) ${command}")
  endif()
endforeach()
foreach(command IN LISTS not_run)
  string(REPLACE "<semicolon>" ";" command "${command}")
  message("not run: ${command}")
endforeach()
list(LENGTH failures failed)
if(failed GREATER 0)
  message(FATAL_ERROR "${failed} of ${count} README commands failed")
endif()
message("${count} README commands ran")
