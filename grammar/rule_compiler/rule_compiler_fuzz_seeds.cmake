# Seeds of rule_compiler_fuzzer (see cmake/fuzz.cmake). The harness compiles
# its input as if it stood beside the English text-normalization sources:
# fuzz/data/textnorm-en-US links to them. The seeds are the small sources of
# fuzz_seeds (every operator and function over a few bytes, quick to
# compile) and the English number rules (self-contained; a second each to
# compile sanitized). The other English sources are longer than the harness
# reads.
set(sources ${SOURCE_DIR}/speech/tts/engine/textnorm/data/en-US)
include(${SOURCE_DIR}/cmake/fuzz_data_link.cmake)
fuzz_data_link(${sources} ${SEEDS}/../data/textnorm-en-US)
file(COPY_FILE ${sources}/numbers.grm ${SEEDS}/numbers.grm ONLY_IF_DIFFERENT)
