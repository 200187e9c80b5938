# Seeds of crf_model_fuzzer (see cmake/fuzz.cmake): models trained by the
# seed build's crf_trainer on the tiny data of crfpp_tts/testdata, with both
# learners.
set(trainer ${SEED_BUILD}/bin/crf_trainer)
if(NOT EXISTS ${trainer})
  message(STATUS "crf_model_fuzzer: ${trainer} not built, no trained seeds")
  return()
endif()
foreach(algorithm crf perceptron)
  execute_process(COMMAND ${trainer} --template=${SOURCE_DIR}/crfpp_tts/testdata/seed.template
                          --train=${SOURCE_DIR}/crfpp_tts/testdata/seed.train
                          --algorithm=${algorithm} --iterations=5 ${SEEDS}/${algorithm}.model
                  OUTPUT_QUIET ERROR_QUIET)
endforeach()
