# Small seeds of the lexicon harnesses (see cmake/fuzz.cmake): the first
# entries of the seed build's English text lexicon, as text for
# text_lexicon_fuzzer and compiled by the seed build's lexicon_compiler in
# both formats for compiled_lexicon_fuzzer (beside the whole English
# lexicons), so that the fuzzer mutates small files quickly.
set(text ${SEED_BUILD}/data/en-US/lexicon.textproto)
set(compiler ${SEED_BUILD}/bin/lexicon_compiler)
if(NOT EXISTS ${text} OR EXISTS ${SEEDS}/small.textproto)
  return()
endif()
file(STRINGS ${text} lines LIMIT_COUNT 80)
list(JOIN lines "\n" head)
file(WRITE ${SEEDS}/small.textproto "${head}\n")
get_filename_component(harness ${SEEDS} NAME)
if(harness STREQUAL "text_lexicon_fuzzer_seeds" OR NOT EXISTS ${compiler})
  return()
endif()
set(phonology ${SOURCE_DIR}/speech/tts/engine/phonology/data/en-US/phonology.textproto)
# The harness damages copies of these in fuzz/data; its seeds are the whole
# files and damage patterns.
file(MAKE_DIRECTORY ${SEEDS}/../data)
foreach(format 05 06)
  execute_process(COMMAND ${compiler} --phonology=${phonology} --format=${format}
                          ${SEEDS}/small.textproto ${SEEDS}/small.lex${format})
  file(COPY_FILE ${SEEDS}/small.lex${format} ${SEEDS}/../data/small.lex${format})
endforeach()
# Undamaged copies of each ("0" and "1": the format byte alone).
file(WRITE ${SEEDS}/damage05 "0")
file(WRITE ${SEEDS}/damage06 "1")
