# controller_fuzzer and hmm_labels_fuzzer read the seed build's English data
# through fuzz/data/en-US (see cmake/fuzz.cmake): a link to it, which both
# seed steps make, possibly at the same time.
include(${SOURCE_DIR}/cmake/fuzz_data_link.cmake)
if(EXISTS ${SEED_BUILD}/data/en-US)
  fuzz_data_link(${SEED_BUILD}/data/en-US ${SEEDS}/../data/en-US)
endif()
