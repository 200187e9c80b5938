# Makes the English LSTM voice (cmake -P, from tools/lstm_voice/CMakeLists.txt):
# the sentence lists from WordNet's gloss examples (training and held-out:
# the held-out sentences choose the epoch), the feature set, the HMM
# teacher's pairs of both and of the test sentences (TEST_LIST, only
# measured), both trained models and their CPU-chain conversions, the test
# evaluation and the voice's provenance, timing each step.
#
# Variables: TEACHER_DATA, TRAINER, TO_CPU_CHAIN (the tools), EMULATOR (may be
# empty), WORDNET (usr/share/wordnet), DATA (data/en-US, the definitions'
# search path), DEFINITION (the default definition), VOICE (the teacher's
# voice base name), SPECS (the model specs' directory), TEST_LIST (the test
# sentences, one a line), OUT (data/en-US/lstm),
# WORK (the pairs), VARIANT (full or tiny), SENTENCES, PARAGRAPHS (training
# lines of five sentences after the SENTENCES single ones), HELDOUT, EPOCHS,
# DURATION_EPOCHS, SEED, JOBS (pair workers and training threads), BATCH
# (sentences per optimiser step), ACOUSTIC_FLAGS (further lstm_trainer
# flags of the acoustic training separated by spaces, e.g. --weight and
# --final_rate; may be empty), SOURCES (the Debian package
# versions).
#
# The training pairs are removed at the end (18 GB for the full voice);
# the held-out and test pairs stay in WORK for the evaluation test, and the
# teacher's frames of the first five held-out and test sentences for
# listening (WORK/pairs/vocode/{heldout,test}_<n>.textproto, for tools/vocode
# with OUT/teacher_frame_config.textproto).
cmake_minimum_required(VERSION 3.16)

set(times "")
macro(run_step name)
  string(TIMESTAMP step_start "%s")
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE step_result OUTPUT_VARIABLE step_output
                  ERROR_VARIABLE step_errors)
  string(TIMESTAMP step_end "%s")
  math(EXPR step_seconds "${step_end} - ${step_start}")
  if(NOT step_result EQUAL 0)
    message(FATAL_ERROR "${name} failed (${step_result}):\n${step_output}\n${step_errors}")
  endif()
  string(APPEND times "${name}: ${step_seconds} s\n")
endmacro()

file(REMOVE_RECURSE ${WORK}/pairs)
file(MAKE_DIRECTORY ${WORK} ${OUT})
string(TIMESTAMP voice_start "%s")

run_step("sentence lists" ${EMULATOR} ${TEACHER_DATA} --list --seed=${SEED} --heldout=${HELDOUT}
         --sentences=${SENTENCES} --paragraphs=${PARAGRAPHS} ${WORDNET} ${OUT}/training.list
         ${OUT}/heldout.list)
set(list_counts "${step_output}")
run_step("feature set" ${EMULATOR} ${TEACHER_DATA} --feature_set ${DATA}/phonology.textproto
         ${DATA}/lexicon.textproto ${OUT}/lstm_features.textproto)
run_step("teacher pairs" ${EMULATOR} ${TEACHER_DATA} --pairs --definition=${DEFINITION}
         --search_path=${DATA} --voice=${VOICE} --features=lstm/lstm_features.textproto
         --jobs=${JOBS} ${OUT}/training.list ${OUT}/heldout.list ${TEST_LIST} ${WORK}/pairs)
string(REGEX MATCH "pairs: [^\n]*" pairs_line "${step_output}")

foreach(kind durations acoustics)
  if(kind STREQUAL "durations")
    set(epochs ${DURATION_EPOCHS})
    set(flags)
  else()
    set(epochs ${EPOCHS})
    separate_arguments(flags UNIX_COMMAND "${ACOUSTIC_FLAGS}")
  endif()
  run_step("${kind} training" ${EMULATOR} ${TRAINER} --spec=${SPECS}/${kind}_spec.textproto
           --train=${WORK}/pairs/training_${kind}.list --heldout=${WORK}/pairs/heldout_${kind}.list
           --stats=${WORK}/pairs/${kind}.stats --epochs=${epochs} --seed=${SEED} --threads=${JOBS}
           --batch=${BATCH} ${flags} "--sources=${SOURCES}" ${OUT}/${kind}.model)
  run_step("${kind} conversion" ${EMULATOR} ${TO_CPU_CHAIN} ${OUT}/${kind}.model
           ${OUT}/${kind}_cpu.model)
  run_step("${kind} evaluation" ${EMULATOR} ${TRAINER} --evaluate --kind=${kind}
           ${OUT}/${kind}.model ${WORK}/pairs/test_${kind}.list)
  string(APPEND evaluation "${step_output}")
endforeach()
file(STRINGS ${WORK}/pairs/test_acoustics.list test_names)
list(LENGTH test_names test_count)
string(TIMESTAMP voice_end "%s")
math(EXPR voice_seconds "${voice_end} - ${voice_start}")

# What stays: the held-out pairs and five sentences' teacher frames.
file(GLOB training_pairs ${WORK}/pairs/durations/training_* ${WORK}/pairs/acoustics/training_*)
if(training_pairs)
  file(REMOVE ${training_pairs})
endif()
file(GLOB vocode_files ${WORK}/pairs/vocode/*.textproto)
foreach(f IN LISTS vocode_files)
  if(NOT f MATCHES "/(heldout|test)_[0-4]\\.textproto$")
    file(REMOVE ${f})
  endif()
endforeach()

file(WRITE ${OUT}/lstm_voice.provenance.tmp
     "The English LSTM voice (${VARIANT}), trained by the build from the HMM voice's output\n"
     "(the HMM voice's student, not a voice from recordings).\n"
     "sources: ${SOURCES}\n"
     "seed: ${SEED}\n"
     "${list_counts}"
     "training lines: ${SENTENCES} single sentences, ${PARAGRAPHS} paragraphs of five\n"
     "${pairs_line}\n"
     "epochs: durations ${DURATION_EPOCHS}, acoustics ${EPOCHS}; "
     "${BATCH} sentences a step, ${JOBS} threads\n"
     "acoustic training flags: ${ACOUSTIC_FLAGS}\n"
     "models: durations.model, acoustics.model (layer graph, each with its .provenance),\n"
     "        durations_cpu.model, acoustics_cpu.model (CPU chain)\n"
     "test evaluation (${test_count} sentences):\n${evaluation}"
     "${times}"
     "total: ${voice_seconds} s\n")
file(RENAME ${OUT}/lstm_voice.provenance.tmp ${OUT}/lstm_voice.provenance)
