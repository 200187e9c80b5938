# A small seed of engine_core_lexicon_fuzzer (see cmake/fuzz.cmake): the
# first entries of the seed build's English text lexicon and the function
# words (the word ids the parameters keep as text, which every compiled
# lexicon must hold) compiled by its lexicon_compiler, beside the whole
# English lexicon.
set(text ${SEED_BUILD}/data/en-US/lexicon.textproto)
set(compiler ${SEED_BUILD}/bin/lexicon_compiler)
set(params ${SOURCE_DIR}/speech/sonel/engine/phonology/data/en-US/lexicon_params.txt)
if(NOT EXISTS ${text} OR NOT EXISTS ${compiler} OR EXISTS ${SEEDS}/small.lex05)
  return()
endif()
file(STRINGS ${text} lines LIMIT_COUNT 80)
file(STRINGS ${params} function REGEX "^word_type\\.function ")
string(REGEX REPLACE "^[^\"]*\"([^\"]*)\".*$" "\\1" function "${function}")
string(REPLACE " " "|" ids "${function}")
file(STRINGS ${text} fixed REGEX "^w { id: \"(${ids})\" ")
list(APPEND lines ${fixed})
list(REMOVE_DUPLICATES lines)
list(JOIN lines "\n" head)
set(small ${SEEDS}/../engine_core_lexicon_small.textproto)
file(WRITE ${small} "${head}\n")
execute_process(COMMAND ${compiler} --engine_core --params=${params} ${small} ${SEEDS}/small.lex05
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(WARNING "The small engine-core lexicon seed was not compiled (status ${status})")
endif()
file(REMOVE ${small})
