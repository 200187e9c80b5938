// Fuzzes the engine-core compiled lexicon (format 05) through its loader:
// load, then every spelling's word ids, every word's pronunciations and a
// few made-up ids and spellings. The input is the file as it stands,
// without a digest (the damaged packed arrays of whole files are fuzzed
// more closely by compiled_lexicon_fuzzer).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/fuzzing/fuzz_support.h"
#include "speech/sonel/engine/phonology/lexicon/marisa_lexicon.h"
#include "speech/tts/engine/pipeline/resources/mmap_file_resource.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzing::SilenceLogs();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzing::InputFile input(data, size);
  std::unique_ptr<speech::tts::FileResource> file(
      speech::tts::MmapFileResource::Open(input.path(), speech::tts::FileResource::READ));
  if (file == nullptr) return 0;
  std::unique_ptr<speech::sonel::Lexicon> lexicon(speech::sonel::LexiconLoader::Load(file.get()));
  auto* compiled = dynamic_cast<speech::sonel::MarisaLexicon*>(lexicon.get());
  if (compiled == nullptr) return 0;
  std::vector<std::string> ids = {"", "sil", "0", "1", "4294967295", "99999999999"};
  std::vector<std::string> spellings = compiled->InspectSpellings();
  spellings.insert(spellings.end(), {"", "a", "the", "0"});
  for (const std::string& spelling : spellings) {
    for (const std::string& id : compiled->WordIdsFromSpelling(spelling)) ids.push_back(id);
  }
  for (const std::string& id : compiled->FixedWordIds()) ids.push_back(id);
  for (const std::string& id : ids) compiled->AllProns(id);
  return 0;
}
