# Seeds of grammar_fuzzer (see cmake/fuzz.cmake): the English grammar
# archive of the seed build converted by its fst_compact into compact and
# look-ahead types, and single rules of it as FST files.
set(archive ${SEED_BUILD}/data/en-US/textnorm.far)
if(NOT EXISTS ${archive})
  return()
endif()
foreach(type compact_low_order_label_densifying_2224_shrunk_array
             compact_low_order_label_densifying_2224
             compact_low_order_label_densifying_2224_shrunk_array_ilabel_lookahead)
  if(NOT EXISTS ${SEEDS}/textnorm_${type}.far)
    execute_process(COMMAND ${SEED_BUILD}/bin/fst_compact ${type} ${archive}
                            ${SEEDS}/textnorm_${type}.far)
  endif()
endforeach()
find_program(FAREXTRACT farextract)
if(FAREXTRACT AND NOT EXISTS ${SEEDS}/rule_ALL.fst)
  execute_process(COMMAND ${FAREXTRACT} --filename_prefix=rule_ --filename_suffix=.fst ${archive}
                  WORKING_DIRECTORY ${SEEDS})
endif()
