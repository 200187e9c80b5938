# Seeds of project_file_fuzzer (see cmake/fuzz.cmake): project files of the
# shapes the module-system and text-normalizer tests write, with names
# relative to the project's directory and absolute ones ('@').
file(WRITE ${SEEDS}/english.project
     "X_File Version 01\n"
     "ActiveLexicon \"@/data/en-US/engine_core.lex05\";\n"
     "DataParamsFile \"@/data/en-US/lexicon_params.txt\";\n"
     "phonology \"phonology.bin\";\n"
     "engine_config \"engine_config.bin\";\n"
     "resolve_homographs_simple \"homographs.bin\";\n"
     "tokenize_and_classify \"@/data/en-US/textnorm.far\";\n"
     "verbalize \"@/data/en-US/textnorm.far\";\n"
     "g2p_fst \"@/data/en-US/g2p.fst\";\n"
     "modules \"tokenize_and_classify verbalize\";\n")
file(WRITE ${SEEDS}/voice.project
     "X_File Version 01\n"
     "modules \"test_append_token  sentence_boundary test_append_token \";\n"
     "phonology \"phonology.bin\";\n"
     "unit_selection_voice \"voice.bin\";\n"
     "lexicon \"missing.lex\";\n"
     "count 3;\n")
