# Every tool: --help prints its usage on standard output and exits 0; an
# unknown option is named and refused; a device or a directory given as an
# input file is refused at once, naming it, instead of being read without
# end. Run as: cmake -DBIN=<dir of the tools> [-DEMULATOR=<emulator>]
#              -DWORK=<scratch dir> -P tools_test.cmake
file(MAKE_DIRECTORY ${WORK})

# name; expected status (or "failure" for any non-zero one); text the
# chosen stream (OUT or ERR) must hold; the command line.
function(expect name expected stream text)
  execute_process(COMMAND ${EMULATOR} ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out
                  ERROR_VARIABLE err TIMEOUT 30 WORKING_DIRECTORY ${WORK})
  if(stream STREQUAL "OUT")
    set(seen "${out}")
  else()
    set(seen "${err}")
  endif()
  string(FIND "${seen}" "${text}" at)
  if(expected STREQUAL "failure")
    if(status EQUAL 0 OR NOT status MATCHES "^[0-9]+$")
      set(bad TRUE)
    endif()
  elseif(NOT status EQUAL expected)
    set(bad TRUE)
  endif()
  if(bad OR at EQUAL -1)
    message(FATAL_ERROR "${name}: status ${status} (expected ${expected}); expected [${text}] "
                        "in ${stream}\nstandard output:\n${out}\nstandard error:\n${err}")
  endif()
endfunction()

set(tools cmudict_to_lexicon fst_compact g2p_trainer grammar_compiler htsvoice_to_hmm_voice
          lexicon_compiler lexicon_homographs lseq_trainer tiny_hmm_voice tts_cli vocode
          words_to_labels)
foreach(tool IN LISTS tools)
  expect("${tool} --help" 0 OUT "usage" ${BIN}/${tool} --help)
endforeach()
foreach(tool cmudict_to_lexicon fst_compact g2p_trainer grammar_compiler htsvoice_to_hmm_voice
             lexicon_homographs lseq_trainer tiny_hmm_voice vocode)
  expect("${tool} with an unknown option" failure ERR "--no_such_option"
         ${BIN}/${tool} --no_such_option a b c)
endforeach()
expect("g2p_trainer with a bad order" failure ERR "bad value in --order=x"
       ${BIN}/g2p_trainer --order=x a b)
expect("vocode with a bad number" failure ERR "bad value in --f0=fast" ${BIN}/vocode --f0=fast)

file(WRITE ${WORK}/words.txt "hello\n")
file(WRITE ${WORK}/lexicon.textproto "header: \"CombinedLexicon\"\n")
set(zero /dev/zero)
expect("words_to_labels --phonology device" failure ERR "${zero} is not a regular file"
       ${BIN}/words_to_labels --phonology=${zero} --lexicon=${WORK}/words.txt hello)
expect("lexicon_compiler --phonology device" failure ERR "${zero} is not a regular file"
       ${BIN}/lexicon_compiler --phonology=${zero} --format=06 ${WORK}/words.txt ${WORK}/out.lex)
expect("htsvoice_to_hmm_voice device" failure ERR "${zero} is not a regular file"
       ${BIN}/htsvoice_to_hmm_voice ${zero} ${WORK}/o.voice ${WORK}/o.config)
expect("grammar_compiler device" failure ERR "${zero} is not a regular file"
       ${BIN}/grammar_compiler ${zero} ${WORK}/out.far)
expect("grammar_compiler directory" failure ERR "${WORK} is not a regular file"
       ${BIN}/grammar_compiler ${WORK} ${WORK}/out.far)
expect("lexicon_homographs lexicon device" failure ERR "${zero} is not a regular file"
       ${BIN}/lexicon_homographs ${zero} ${WORK}/out.textproto)
expect("lexicon_homographs rules device" failure ERR "${zero} is not a regular file"
       ${BIN}/lexicon_homographs --rules=${zero} ${WORK}/lexicon.textproto ${WORK}/out.textproto)
expect("cmudict_to_lexicon --phonology device" failure ERR "${zero} is not a regular file"
       ${BIN}/cmudict_to_lexicon --phonology=${zero} ${WORK}/words.txt ${WORK}/out.textproto)
expect("g2p_trainer device" failure ERR "${zero} is not a regular file"
       ${BIN}/g2p_trainer ${zero} ${WORK}/g2p.fst)
expect("vocode --utterance device" failure ERR "cannot read the utterance ${zero}"
       ${BIN}/vocode --utterance=${zero} --frame_config=${WORK}/words.txt
       --corvane_params=${WORK}/words.txt --output=${WORK}/o.wav)
expect("tts_cli --labels device" failure ERR "${zero} is not a regular file"
       ${BIN}/tts_cli --labels=${zero})
foreach(output o.voice o.config out.far out.textproto g2p.fst o.wav out.lex)
  if(EXISTS ${WORK}/${output})
    message(FATAL_ERROR "a refused run wrote ${output}")
  endif()
endforeach()

# g2p_trainer gives the same model bytes on one thread and on three (the
# work is cut into fixed chunks), with its provenance beside the model.
set(words "")
foreach(entry "cat;k ae;1;t;0" "cats;k ae;1;t s;0" "bat;b ae;1;t;0" "tab;t ae;1;b;0"
              "stab;s t ae;1;b;0" "taco;t aa;1;k ow;0" "cobra;k ow;1;b r ax;0"
              "boat;b ow;1;t;0" "coat;k ow;1;t;0" "tact;t ae;1;k t;0")
  list(GET entry 0 spelling)
  list(GET entry 1 first)
  list(GET entry 2 first_stress)
  list(GET entry 3 second)
  list(GET entry 4 second_stress)
  string(APPEND words "(\"${spelling}\" nil (((${first}) ${first_stress}) ((${second}) "
                      "${second_stress})))\n")
endforeach()
file(WRITE ${WORK}/small_dict.out "${words}")
foreach(threads 1 3)
  expect("g2p_trainer --threads=${threads}" 0 ERR "heldout_phonemes_right_percent"
         ${BIN}/g2p_trainer --threads=${threads} ${WORK}/small_dict.out ${WORK}/g2p_${threads}.fst)
endforeach()
file(SHA256 ${WORK}/g2p_1.fst one_thread)
file(SHA256 ${WORK}/g2p_3.fst three_threads)
if(NOT one_thread STREQUAL three_threads OR NOT EXISTS ${WORK}/g2p_1.fst.provenance)
  message(FATAL_ERROR "g2p_trainer: the model depends on the thread count")
endif()
