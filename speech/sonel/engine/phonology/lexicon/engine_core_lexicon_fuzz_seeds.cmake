# A small seed of engine_core_lexicon_fuzzer (see cmake/fuzz.cmake): the
# first entries of the seed build's English text lexicon compiled by its
# lexicon_compiler, beside the whole English lexicon.
set(text ${SEED_BUILD}/data/en-US/lexicon.textproto)
set(compiler ${SEED_BUILD}/bin/lexicon_compiler)
if(NOT EXISTS ${text} OR NOT EXISTS ${compiler} OR EXISTS ${SEEDS}/small.lex05)
  return()
endif()
file(STRINGS ${text} lines LIMIT_COUNT 80)
list(JOIN lines "\n" head)
set(small ${SEEDS}/../engine_core_lexicon_small.textproto)
file(WRITE ${small} "${head}\n")
execute_process(COMMAND ${compiler} --engine_core
                        --params=${SOURCE_DIR}/speech/sonel/engine/phonology/data/en-US/lexicon_params.txt
                        ${small} ${SEEDS}/small.lex05)
file(REMOVE ${small})
