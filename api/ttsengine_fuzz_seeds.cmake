# ttsengine_speak_fuzzer reads the seed build's data directory through
# fuzz/data/ttsengine (see cmake/fuzz.cmake): a link to it.
include(${SOURCE_DIR}/cmake/fuzz_data_link.cmake)
if(EXISTS ${SEED_BUILD}/data/voices.txt)
  fuzz_data_link(${SEED_BUILD}/data ${SEEDS}/../data/ttsengine)
endif()
