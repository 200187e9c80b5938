// Fuzzes the text lexicon: the input read as a text LexiconProto into a
// FlexibleLexicon with the English phonology, every spelling looked up, and
// the lexicon compiled into both compiled formats as the lexicon compiler
// does.
#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "base/fuzzing/fuzz_support.h"
#include "file/file.h"
#include "speech/tts/engine/phonology/base/phonology.h"
#include "speech/tts/engine/phonology/lexicon/binary_lexicon.h"
#include "speech/tts/engine/phonology/lexicon/compressed_lexicon.h"
#include "speech/tts/engine/phonology/lexicon/flexible_lexicon.h"

namespace {
speech::tts::Phonology* phonology = nullptr;
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzing::SilenceLogs();
  std::string text;
  phonology = new speech::tts::Phonology;
  if (!file::ReadFileToString(fuzzing::DataPath("phonology.textproto"), &text) ||
      !phonology->Setup(text)) {
    std::abort();
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzing::ForEachResource(data, size, [](speech::tts::FileResource* file) {
    speech::tts::FlexibleLexicon lexicon;
    if (!lexicon.Load(file)) return;
    std::vector<std::string> spellings;
    lexicon.AllSpellings(&spellings);
    for (const std::string& spelling : spellings) lexicon.GetWordsFromSpelling(spelling);
    lexicon.FindHomographs();
    speech::tts::BinaryLexicon binary(*phonology);
    binary.Compile(lexicon);
    speech::tts::CompressedLexicon compressed(*phonology);
    std::map<std::string, unsigned int> codes;
    compressed.Compile(lexicon, {"sil"}, {}, &codes);
  });
  return 0;
}
