# Seeds of rule_compiler_fuzzer (see cmake/fuzz.cmake). The harness compiles
# its input as if it stood beside the English text-normalization sources:
# fuzz/data/textnorm-en-US links to them. The seeds are the number rules
# with an exported rule (self-contained and quick to compile) and the other
# English sources, which stop at their first rule from another file
# (textnorm.grm, which includes the whole grammar, is left out: too slow).
set(sources ${SOURCE_DIR}/speech/tts/engine/textnorm/data/en-US)
set(link ${SEEDS}/../data/textnorm-en-US)
if(NOT EXISTS ${link})
  file(MAKE_DIRECTORY ${SEEDS}/../data)
  file(CREATE_LINK ${sources} ${link} SYMBOLIC)
endif()
file(READ ${sources}/numbers.grm numbers)
file(WRITE ${SEEDS}/numbers_exported.grm
     "${numbers}\nCARDINAL = cardinal_words;\nORDINAL = ordinal_words;\n")
foreach(name numbers tokenize verbalize)
  file(COPY_FILE ${sources}/${name}.grm ${SEEDS}/${name}.grm ONLY_IF_DIFFERENT)
endforeach()
