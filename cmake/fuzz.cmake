# libFuzzer harnesses, built when ENGINE_FUZZ is on (clang, with the
# sanitizers over the whole build):
#
#   engine_fuzzer(NAME lexicon05_fuzzer SRCS lexicon05_fuzzer.cc
#                 DEPS speech/tts/engine/phonology/lexicon
#                 SEEDS data/en-US/engine_core.lex05
#                 DATA speech/tts/engine/phonology/data/en-US/phonology.textproto)
#
# makes the harness ${CMAKE_BINARY_DIR}/fuzz/<name> and its seed corpus
# ${CMAKE_BINARY_DIR}/fuzz/<name>_seeds. SEEDS are files or directories
# (every file inside) relative to the seed build or the source tree: real
# data made by an ordinary build of this tree (ENGINE_FUZZ_SEED_BUILD: its
# data files, tool outputs and test outputs), or files kept in the tree. A
# SEED_SCRIPT of the directory (a cmake -P script, run after the copies with
# SEEDS, SEED_BUILD and SOURCE_DIR set) may make more seeds with the seed
# build's tools. Every harness links libttsengine_dev.so, so it knows every
# registered stage and resource (ALL_LIBRARIES is accepted and changes
# nothing). DATA files of the source tree are copied to fuzz/data, where
# fuzzing::DataPath (base/fuzzing) finds them. The target `fuzzers` builds
# every harness and seed corpus; fuzz/harnesses.txt lists the harnesses for
# .ci/fuzz, which runs them.
set(ENGINE_FUZZ_SEED_BUILD ${CMAKE_SOURCE_DIR}/build CACHE PATH
    "An ordinary build of this tree whose data files seed the fuzzing corpora")

# engine_fuzz_untraced_comparisons()
# In a fuzzing build, the comparisons of the calling directory's sources are
# not traced for the fuzzer; their edges still count as coverage and the
# sanitizers still check them. For numeric inner loops (parameter
# generation, vocoder filters), whose comparisons are bounds of frames and
# orders that no input byte steers, and whose tracing took half the time of
# the synthesis harnesses.
function(engine_fuzz_untraced_comparisons)
  if(ENGINE_FUZZ)
    set_property(DIRECTORY APPEND PROPERTY COMPILE_OPTIONS -fno-sanitize-coverage=trace-cmp)
  endif()
endfunction()

function(engine_fuzzer)
  if(NOT ENGINE_FUZZ)
    return()
  endif()
  cmake_parse_arguments(ARG "ALL_LIBRARIES" "NAME;SEED_SCRIPT" "SRCS;DEPS;LIBS;SEEDS;DATA" ${ARGN})
  engine_current_target(dir_target)
  add_executable(${ARG_NAME} ${ARG_SRCS})
  if(TARGET ${dir_target})
    set_property(TARGET ${ARG_NAME} APPEND PROPERTY ENGINE_DEPS ${dir_target})
  endif()
  engine_record_deps(${ARG_NAME} base/fuzzing ${ARG_DEPS})
  target_link_libraries(${ARG_NAME} PRIVATE ${ARG_LIBS})
  target_link_options(${ARG_NAME} PRIVATE -fsanitize=fuzzer)
  engine_add_dev_consumer(${ARG_NAME})
  set_target_properties(${ARG_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)

  foreach(data IN LISTS ARG_DATA)
    get_filename_component(data_name ${data} NAME)
    configure_file(${CMAKE_SOURCE_DIR}/${data} ${CMAKE_BINARY_DIR}/fuzz/data/${data_name} COPYONLY)
  endforeach()

  set(seeds ${CMAKE_BINARY_DIR}/fuzz/${ARG_NAME}_seeds)
  set(script_command)
  if(ARG_SEED_SCRIPT)
    set(script_command COMMAND ${CMAKE_COMMAND} -DSEEDS=${seeds}
                               -DSEED_BUILD=${ENGINE_FUZZ_SEED_BUILD} -DSOURCE_DIR=${CMAKE_SOURCE_DIR}
                               -P ${CMAKE_CURRENT_SOURCE_DIR}/${ARG_SEED_SCRIPT})
  endif()
  add_custom_target(${ARG_NAME}_seeds
    COMMAND ${CMAKE_COMMAND} -DSEEDS=${seeds} "-DFILES=${ARG_SEEDS}"
            -DSEED_BUILD=${ENGINE_FUZZ_SEED_BUILD} -DSOURCE_DIR=${CMAKE_SOURCE_DIR}
            -P ${CMAKE_SOURCE_DIR}/cmake/fuzz_seeds.cmake
    ${script_command}
    VERBATIM)
  add_dependencies(${ARG_NAME} ${ARG_NAME}_seeds)
  set_property(GLOBAL APPEND PROPERTY ENGINE_FUZZERS ${ARG_NAME})
endfunction()

# Called once, after every directory: the `fuzzers` target and the list.
function(engine_fuzz_targets)
  if(NOT ENGINE_FUZZ)
    return()
  endif()
  get_property(fuzzers GLOBAL PROPERTY ENGINE_FUZZERS)
  add_custom_target(fuzzers DEPENDS ${fuzzers})
  list(JOIN fuzzers "\n" lines)
  file(WRITE ${CMAKE_BINARY_DIR}/fuzz/harnesses.txt "${lines}\n")
endfunction()
