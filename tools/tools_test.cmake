# Every tool: --help prints its usage on standard output and exits 0; an
# unknown option is named and refused; a device or a directory given as an
# input file, or inside a directory given as input, is refused at once,
# naming it, instead of being read without end; two outputs on one file are
# refused before any work, naming both; a write that fails fails the tool
# and leaves the earlier output as it was.
# Run as: cmake -DBIN=<dir of the tools> [-DEMULATOR=<emulator>]
#         -DWORK=<scratch dir> [-DDATA=<the build's data>] -P tools_test.cmake
file(MAKE_DIRECTORY ${WORK})

# name; expected status (or "failure" for any non-zero one); text the
# chosen stream (OUT or ERR) must hold; the command line. The command runs
# through ${launcher} when it is set, and reads ${input} when that is set.
function(expect name expected stream text)
  if(NOT input)
    set(input /dev/null)
  endif()
  execute_process(COMMAND ${launcher} ${EMULATOR} ${ARGN} RESULT_VARIABLE status
                  OUTPUT_VARIABLE out ERROR_VARIABLE err INPUT_FILE ${input} TIMEOUT 30
                  WORKING_DIRECTORY ${WORK})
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

set(tools attribute_map_compiler build_unit_voice cmudict_to_lexicon crf_trainer crfpp_test
          fst_compact g2p_trainer grammar_compiler htsvoice_to_hmm_voice
          hunspell_to_morphology_lexicon japanese_accent_data japanese_dictionary_compiler
          lexicon_compiler lexicon_homographs lseq_trainer lstm_model lstm_teacher_data
          lstm_to_cpu_chain lstm_trainer morphology_analyze morphology_pack_builder tiny_hmm_voice
          tts_cli vocode words_to_labels)
foreach(tool IN LISTS tools)
  set(usage "usage: ")
  if(tool STREQUAL "crfpp_test")
    set(usage "Usage: ")  # the tagger's own help text
  endif()
  expect("${tool} --help" 0 OUT "${usage}" ${BIN}/${tool} --help)
endforeach()
# The scripts beside them, run by the host.
set(emulator "${EMULATOR}")
set(EMULATOR "")
expect("intelligibility_roads.sh --help" 0 OUT "usage: "
       sh ${CMAKE_CURRENT_LIST_DIR}/lstm_voice/intelligibility_roads.sh --help)
find_program(PYTHON3 python3)
if(PYTHON3)
  expect("mixed_frames.py --help" 0 OUT "mixed_frames.py PAIRS PREDICTED OUT"
         ${PYTHON3} ${CMAKE_CURRENT_LIST_DIR}/lstm_voice/mixed_frames.py --help)
  expect("score_readings.py --help" 0 OUT "score_readings.py REFERENCE.tsv PRINTED.txt"
         ${PYTHON3} ${CMAKE_CURRENT_LIST_DIR}/japanese_accent_data/score_readings.py --help)
endif()
set(EMULATOR "${emulator}")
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
# Devices where a tool reads a whole file, and inside directories it reads.
file(MAKE_DIRECTORY ${WORK}/wordnet)
foreach(part noun verb adj)
  file(WRITE ${WORK}/wordnet/data.${part} "")
endforeach()
file(CREATE_LINK ${zero} ${WORK}/wordnet/data.adv SYMBOLIC)
foreach(case
    "attribute_map_compiler|${zero}|${BIN}/attribute_map_compiler|${zero}|${WORK}/o.pb"
    "hunspell_to_morphology_lexicon --aff|${zero}|${BIN}/hunspell_to_morphology_lexicon|--aff=${zero}|--dic=${WORK}/words.txt|--tags=${WORK}/words.txt|${WORK}/o.tsv"
    "hunspell_to_morphology_lexicon --dic|${zero}|${BIN}/hunspell_to_morphology_lexicon|--aff=${WORK}/words.txt|--dic=${zero}|--tags=${WORK}/words.txt|${WORK}/o.tsv"
    "hunspell_to_morphology_lexicon --tags|${zero}|${BIN}/hunspell_to_morphology_lexicon|--aff=${WORK}/words.txt|--dic=${WORK}/words.txt|--tags=${zero}|${WORK}/o.tsv"
    "lstm_teacher_data --feature_set|${zero}|${BIN}/lstm_teacher_data|--feature_set|${zero}|${WORK}/lexicon.textproto|${WORK}/o.textproto"
    "lstm_teacher_data --list, a device in the directory|${WORK}/wordnet/data.adv|${BIN}/lstm_teacher_data|--list|${WORK}/wordnet|${WORK}/o.train|${WORK}/o.heldout"
    "build_unit_voice --text, a device in the directory|${WORK}/wordnet/data.adv|${BIN}/build_unit_voice|--data_dir=${WORK}|--text=${WORK}/wordnet|${WORK}/o.unit"
    "lexicon_compiler --engine_core --params|${zero}|${BIN}/lexicon_compiler|--engine_core|--params=${zero}|${WORK}/lexicon.textproto|${WORK}/o.lex05"
    "crf_trainer --template|${zero}|${BIN}/crf_trainer|--template=${zero}|--train=${WORK}/words.txt|${WORK}/o.model"
    "crf_trainer --train|${zero}|${BIN}/crf_trainer|--template=${WORK}/words.txt|--train=${zero}|${WORK}/o.model"
    "lseq_trainer --grammar|${zero}|${BIN}/lseq_trainer|--grammar=${zero}|${WORK}/words.txt|${WORK}/o.model"
    "japanese_accent_data evaluate --model|${zero}|${BIN}/japanese_accent_data|evaluate|--model=${zero}|--heldout=${WORK}/words.txt")
  string(REPLACE "|" ";" case "${case}")
  list(POP_FRONT case name device)
  expect("${name} device" failure ERR "${device} is not a regular file" ${case})
endforeach()
# Standard input is bounded like a file.
if(DATA AND EXISTS ${DATA}/ru-RU/morphology.pack)
  set(input ${zero})
  expect("morphology_analyze - of a device" failure ERR "cannot read standard input"
         ${BIN}/morphology_analyze --pack=${DATA}/ru-RU/morphology.pack -)
  unset(input)
endif()
foreach(output o.voice o.config out.far out.textproto g2p.fst o.wav out.lex o.pb o.tsv o.train
               o.heldout o.unit o.lex05 o.model)
  if(EXISTS ${WORK}/${output})
    message(FATAL_ERROR "a refused run wrote ${output}")
  endif()
endforeach()

# Two outputs on one file, however spelled: refused before any work, naming
# both, and the file stays as it was.
file(WRITE ${WORK}/same "earlier output\n")
foreach(case
    "htsvoice_to_hmm_voice|the voice same and the configuration same|${BIN}/htsvoice_to_hmm_voice|${WORK}/words.txt|same|same"
    "htsvoice_to_hmm_voice spelled twice|the voice same and the configuration ./same|${BIN}/htsvoice_to_hmm_voice|${WORK}/words.txt|same|./same"
    "htsvoice_to_hmm_voice, a new file spelled twice|the voice new and the configuration ./new|${BIN}/htsvoice_to_hmm_voice|${WORK}/words.txt|new|./new"
    "crf_trainer|the model same and --text_model ${WORK}/same|${BIN}/crf_trainer|--template=${WORK}/words.txt|--train=${WORK}/words.txt|--text_model=${WORK}/same|same"
    "lstm_teacher_data --list|TRAINING_LIST same and HELDOUT_LIST ${WORK}/same|${BIN}/lstm_teacher_data|--list|${WORK}/wordnet|same|${WORK}/same"
    "g2p_trainer|the model same and --heldout same|${BIN}/g2p_trainer|--heldout=same|${WORK}/small_dict.out|same"
    "lexicon_compiler --engine_core|OUTPUT same and --word_ids ${WORK}/./same|${BIN}/lexicon_compiler|--engine_core|--params=${WORK}/words.txt|--word_ids=${WORK}/./same|${WORK}/lexicon.textproto|same"
    "japanese_accent_data rows|--train same and --heldout ${WORK}/same|${BIN}/japanese_accent_data|rows|--words=${WORK}/words.txt|--pipeline=${WORK}/words.txt|--stage=x|--sentences=${WORK}/words.txt|--train=same|--heldout=${WORK}/same"
    "morphology_pack_builder|its provenance o.pack.provenance and --sample same|${BIN}/morphology_pack_builder|--language=ru|--config=${WORK}/words.txt|--lexicon=${WORK}/words.txt|--text=${WORK}/wordnet|--sample=same|o.pack")
  string(REPLACE "|" ";" case "${case}")
  list(POP_FRONT case name text)
  if(name STREQUAL "morphology_pack_builder")
    file(CREATE_LINK ${WORK}/same ${WORK}/o.pack.provenance SYMBOLIC)
  endif()
  expect("${name} with two outputs on one file" failure ERR "${text} are the same file" ${case})
  file(READ ${WORK}/same kept)
  if(NOT kept STREQUAL "earlier output\n")
    message(FATAL_ERROR "${name} with two outputs on one file changed it")
  endif()
endforeach()
file(REMOVE ${WORK}/o.pack.provenance)

# A write that fails (a file size limit; the signal it raises is ignored,
# so that the write itself fails) fails the tool and keeps the earlier
# output.
set(long_text "")
foreach(i RANGE 100)
  string(APPEND long_text "word${i} ")
endforeach()
file(WRITE ${WORK}/long.grm "LONG = \"${long_text}\";\n")
set(dictionary "")
foreach(i RANGE 100)
  string(APPEND dictionary "(\"word${i}\" nil (((k ae) 1) ((t) 0)))\n")
endforeach()
file(WRITE ${WORK}/long_dict.out "${dictionary}")
set(launcher sh -c "trap '' XFSZ && ulimit -f 1 && exec \"$@\"" sh)
set(cases "grammar_compiler|${BIN}/grammar_compiler|long.grm|kept")
if(DATA AND EXISTS ${DATA}/en-US/phonology.textproto)
  list(APPEND cases
       "cmudict_to_lexicon|${BIN}/cmudict_to_lexicon|--phonology=${DATA}/en-US/phonology.textproto|long_dict.out|kept")
endif()
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" case "${case}")
  list(POP_FRONT case name)
  file(WRITE ${WORK}/kept "earlier output\n")
  expect("${name} whose write fails" failure ERR "write" ${case})
  file(READ ${WORK}/kept kept)
  if(NOT kept STREQUAL "earlier output\n")
    message(FATAL_ERROR "${name} whose write fails changed its output")
  endif()
endforeach()
unset(launcher)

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
