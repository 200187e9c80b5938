# controller_fuzzer reads the seed build's English data through
# fuzz/data/en-US (see cmake/fuzz.cmake): a link to it.
set(link ${SEEDS}/../data/en-US)
if(EXISTS ${SEED_BUILD}/data/en-US AND NOT EXISTS ${link})
  file(MAKE_DIRECTORY ${SEEDS}/../data)
  file(CREATE_LINK ${SEED_BUILD}/data/en-US ${link} SYMBOLIC)
endif()
