# Seeds of grammar_fuzzer (see cmake/fuzz.cmake): the small rules of the
# English grammar archive of the seed build as FST files and as an archive
# of their own, which the seed build's fst_compact converts into compact and
# look-ahead types. The large rules are left out: checking the properties
# of a rule of a megabyte takes a sanitized harness a second, and the
# archive's rules all go through the same loaders.
set(archive ${SEED_BUILD}/data/en-US/textnorm.far)
find_program(FAREXTRACT farextract)
find_program(FARCREATE farcreate)
if(NOT EXISTS ${archive} OR NOT FAREXTRACT OR NOT FARCREATE OR EXISTS ${SEEDS}/small.far)
  return()
endif()
set(rules ${SEEDS}/../grammar_fuzzer_rules)
file(REMOVE_RECURSE ${rules})
file(MAKE_DIRECTORY ${rules})
execute_process(COMMAND ${FAREXTRACT} --filename_prefix=rule_ --filename_suffix=.fst ${archive}
                WORKING_DIRECTORY ${rules})
file(GLOB extracted ${rules}/rule_*.fst)
set(small)
foreach(rule IN LISTS extracted)
  file(SIZE ${rule} size)
  if(size LESS 65536)
    get_filename_component(name ${rule} NAME)
    file(COPY_FILE ${rule} ${SEEDS}/${name})
    list(APPEND small ${name})
  endif()
endforeach()
file(REMOVE_RECURSE ${rules})
if(small)
  execute_process(COMMAND ${FARCREATE} --far_type=sttable ${small} small.far
                  WORKING_DIRECTORY ${SEEDS})
  foreach(type compact_low_order_label_densifying_2224_shrunk_array
               compact_low_order_label_densifying_2224
               compact_low_order_label_densifying_2224_shrunk_array_ilabel_lookahead)
    execute_process(COMMAND ${SEED_BUILD}/bin/fst_compact ${type} ${SEEDS}/small.far
                            ${SEEDS}/small_${type}.far)
  endforeach()
endif()
